#!/usr/bin/env node
// The cost of checking a file's streams against the decoding bound before
// the rendering library reads it, in Node (the check runs the same code in
// a worker of the page). Two ordinary files generated here: a 2,000-page
// text document, and 40 pages each with a 1.5 MB scan-like Flate image,
// each stored long enough to be inflated by the probe; then any PDF paths
// given. Prints, as medians, the file reader's pass alone and the whole
// check, in ms and MB/s, and the 1 GiB font bomb's refusal. With
// QUILLSPAN_BENCH_SMALL=1, 200 text pages and 4 images, once.
//
//   node --import tsx bench/open/stream-precheck.mjs [--runs N] [file.pdf ...]
import { readFileSync } from "node:fs";
import { randomBytes } from "node:crypto";
import { deflateSync } from "node:zlib";
import { parseArgs } from "node:util";
import { readPdfFile } from "../../packages/core/src/encryption/pdf-file-reader.ts";
import { precheckStreams } from "../../packages/core/src/encryption/stream-precheck.ts";
import { longDocument } from "../../tests/fixtures/documents/pdf-builders.mjs";
import { streamObject, writePdf } from "../../tests/fixtures/hostile/hostile-documents.mjs";
import { fontProgramBomb } from "../../tests/fixtures/hostile/font-program-bomb.mjs";
import { SMALL, median } from "../support.mjs";

const { values, positionals } = parseArgs({
  options: { runs: { type: "string", default: SMALL ? "1" : "5" } },
  allowPositionals: true,
});
const runs = Number(values.runs);
const MEGABYTE = 1e6;

// `count` pages, each drawing its own 1.5 MB grey image: a gradient with
// noise, which Flate shrinks about threefold, as in a scan.
function scanLike(side) {
  const pixels = randomBytes(side * side);
  for (let at = 0; at < pixels.length; at++)
    pixels[at] = (((at % side) + Math.floor(at / side)) >> 3) + (pixels[at] & 7);
  return pixels;
}

function imagePages(count) {
  const side = 1224;
  const kids = [];
  const objects = ["<< /Type /Catalog /Pages 2 0 R >>", null];
  for (let n = 0; n < count; n++) {
    const page = objects.length + 1;
    kids.push(`${page} 0 R`);
    objects.push(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /I ${page + 2} 0 R >> >> ` +
        `/Contents ${page + 1} 0 R >>`,
    );
    objects.push(streamObject("", new TextEncoder().encode("q 612 0 0 792 0 0 cm /I Do Q")));
    objects.push(
      streamObject(
        `/Type /XObject /Subtype /Image /Width ${side} /Height ${side} /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode`,
        deflateSync(scanLike(side)),
      ),
    );
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${count} >>`;
  return writePdf(objects).bytes;
}

function time(work) {
  const samples = [];
  let answer;
  for (let run = 0; run < runs; run++) {
    const started = performance.now();
    answer = work();
    samples.push(performance.now() - started);
  }
  return { ms: median(samples), answer };
}

const inputs = [
  [`${SMALL ? 200 : 2000}-page text document`, await longDocument(SMALL ? 200 : 2000)],
  [`${SMALL ? 4 : 40} pages of 1.5 MB scan-like Flate images`, imagePages(SMALL ? 4 : 40)],
  ...positionals.map((path) => [path, new Uint8Array(readFileSync(path))]),
];
for (const [name, bytes] of inputs) {
  const read = time(() => readPdfFile(bytes));
  const check = time(() => precheckStreams(bytes));
  if (check.answer.over) throw new Error(`${name} was refused: ${check.answer.sentence}`);
  const mb = bytes.length / MEGABYTE;
  console.log(
    `${name}: ${mb.toFixed(1)} MB, reader ${read.ms.toFixed(0)} ms, whole check ${check.ms.toFixed(0)} ms ` +
      `(${(mb / (check.ms / 1000)).toFixed(0)} MB/s)`,
  );
}
const bomb = fontProgramBomb();
const refusal = time(() => precheckStreams(bomb));
if (!refusal.answer.over) throw new Error("The font bomb was not refused");
console.log(
  `${bomb.length}-byte font bomb (1 GiB): refused in ${refusal.ms.toFixed(0)} ms: ${refusal.answer.sentence}`,
);
