#!/usr/bin/env -S node --import tsx
// Rectangle redaction of one box over a 12-megapixel JPEG image (4000 x 3000
// RGB, drawn over a Letter page), against `mutool run` applying the same box
// with its pixel blanking, both measured in the same run. Our redaction
// decodes the JPEG, blanks the covered pixels and writes the image as
// 8-bit Flate; the goal is at most 5 times mutool's wall time. Times are
// medians; processor times (ours, and mutool's through GNU time when it is
// installed) are printed beside, as the fairer figure on a busy machine.
//
//   node --import tsx bench/redaction/image.ts [--runs N] [--small]
//
// --small (or QUILLSPAN_BENCH_SMALL=1) runs once on a 3-megapixel image, for CI.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { encode } from "jpeg-js";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import {
  createPdfJsDocumentOpener,
  type PdfJsDocumentOpener,
  type PdfJsModule,
} from "../../packages/core/src/zez-aduz/document/pdfjs-opener";
import { redactPdfRectanglesStructurallyWithPdfJs } from "../../packages/core/src/zez-aduz/redaction/driver";
import type { RectRedaction } from "../../packages/core/src/zez-aduz/redaction/support-plan";
import { PDFDocument, PDFName } from "../../packages/core/src/zez-aduz/streams/pdf-library";

const GOAL_MUTOOL_RATIO = 5;
const PAGE_WIDTH = 612;
const PAGE_HEIGHT = 792;
const JPEG_QUALITY = 85;
const STANDARD_FONTS = fileURLToPath(new URL("../../node_modules/pdfjs-dist/standard_fonts/", import.meta.url));

const nodeOpener = createPdfJsDocumentOpener(async () => pdfjs as unknown as PdfJsModule);
const openPdfJsDocument: PdfJsDocumentOpener = (data, options = {}) =>
  nodeOpener(data, { standardFontDataUrl: STANDARD_FONTS, verbosity: 0, ...options });

const { values } = parseArgs({ options: { runs: { type: "string" }, small: { type: "boolean" } } });
const small = values.small === true || process.env.QUILLSPAN_BENCH_SMALL === "1";
const [width, height] = small ? [2000, 1500] : [4000, 3000];
const runs = Number(values.runs ?? (small ? 1 : 3));

// A photograph-like pattern: smooth gradients with fine texture, so the JPEG is of a realistic size.
function photoJpeg(): Uint8Array {
  const rgba = new Uint8Array(width * height * 4);
  for (let row = 0; row < height; row += 1) {
    for (let column = 0; column < width; column += 1) {
      const at = (row * width + column) * 4;
      const texture = ((column * 7919 + row * 104729) % 23) - 11;
      rgba[at] = Math.max(0, Math.min(255, (column * 255) / width + texture));
      rgba[at + 1] = Math.max(0, Math.min(255, (row * 255) / height - texture));
      rgba[at + 2] = Math.max(0, Math.min(255, 128 + 100 * Math.sin((column + row) / 150) + texture));
      rgba[at + 3] = 255;
    }
  }
  return new Uint8Array(encode({ data: rgba, width, height }, JPEG_QUALITY).data);
}

async function buildDocument(jpeg: Uint8Array): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const image = context.register(
    context.stream(jpeg, {
      Type: "XObject",
      Subtype: "Image",
      Width: width,
      Height: height,
      BitsPerComponent: 8,
      ColorSpace: "DeviceRGB",
      Filter: "DCTDecode",
    }),
  );
  const page = pdfDoc.addPage([PAGE_WIDTH, PAGE_HEIGHT]);
  page.node.set(PDFName.of("Resources"), context.obj({ XObject: { Photo: image } }));
  page.node.set(
    PDFName.of("Contents"),
    context.register(context.flateStream(`q ${PAGE_WIDTH} 0 0 ${PAGE_HEIGHT} 0 0 cm /Photo Do Q`)),
  );
  return pdfDoc.save({ useObjectStreams: false });
}

// A box over a face-sized patch near the top left of the picture.
const BOX = { x: 100, y: 500, width: 160, height: 120 };
const REDACTIONS: RectRedaction[] = [{ page: 1, boxes: [BOX] }];

function median(list: number[]): number {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

interface Timing {
  wallMs: number;
  /** Processor time, when it could be measured. */
  cpuMs?: number;
}

// GNU time reports a child's processor time; without it only wall time is compared.
const GNU_TIME = "/usr/bin/time";

// mutool's redaction of the same box (its rectangles count from the top left), blanking image pixels.
function mutoolTiming(bytes: Uint8Array): Timing | undefined {
  const folder = mkdtempSync(join(tmpdir(), "redaction-image-bench-"));
  try {
    const input = join(folder, "in.pdf");
    const script = join(folder, "redact.js");
    writeFileSync(input, bytes);
    writeFileSync(
      script,
      `var doc = new PDFDocument(scriptArgs[0]);
var page = doc.loadPage(0);
var annot = page.createAnnotation("Redact");
annot.setRect([${BOX.x}, ${PAGE_HEIGHT - BOX.y - BOX.height}, ${BOX.x + BOX.width}, ${PAGE_HEIGHT - BOX.y}]);
annot.update();
page.applyRedactions(true, 2);
doc.save(scriptArgs[1], "compress");
`,
    );
    const command = ["mutool", "run", script, input, join(folder, "out.pdf")];
    const cpuFile = join(folder, "cpu.txt");
    const measured = existsSync(GNU_TIME);
    const started = performance.now();
    const result = measured
      ? spawnSync(GNU_TIME, ["-f", "%U %S", "-o", cpuFile, ...command])
      : spawnSync(command[0], command.slice(1));
    const wallMs = performance.now() - started;
    if (result.status !== 0) return undefined;
    if (!measured) return { wallMs };
    const [user, system] = readFileSync(cpuFile, "utf8").trim().split(/\s+/u).map(Number);
    return { wallMs, cpuMs: (user + system) * 1000 };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function main(): Promise<void> {
  const jpeg = photoJpeg();
  const bytes = await buildDocument(jpeg);
  const redact = () => redactPdfRectanglesStructurallyWithPdfJs(bytes, REDACTIONS, openPdfJsDocument);
  // One untimed round warms the module loads and checks that the JPEG data is gone.
  const check = await redact();
  const probe = Buffer.from(jpeg.subarray(jpeg.length >> 1, (jpeg.length >> 1) + 64));
  if (Buffer.from(check.bytes).indexOf(probe) >= 0) throw new Error("the JPEG data is still in the redacted file");

  const wall: number[] = [];
  const cpu: number[] = [];
  const mutool: Timing[] = [];
  for (let run = 0; run < runs; run += 1) {
    const wallStart = performance.now();
    const cpuStart = process.cpuUsage();
    await redact();
    const used = process.cpuUsage(cpuStart);
    wall.push(performance.now() - wallStart);
    cpu.push((used.user + used.system) / 1000);
    const reference = mutoolTiming(bytes);
    if (reference !== undefined) mutool.push(reference);
  }
  const ours = median(wall);
  const row = (name: string, cpuText: string, wallText: string): string =>
    `${name.padEnd(40)}${cpuText.padStart(10)}${wallText.padStart(10)}`;
  console.log(
    `rectangle redaction of a ${((width * height) / 1e6).toFixed(0)}-megapixel JPEG under one box` +
      ` (${Math.round(bytes.length / 1024)} KiB file), median of ${runs} run(s)`,
  );
  console.log(row("", "cpu ms", "wall ms"));
  console.log(row("redaction", median(cpu).toFixed(0), ours.toFixed(0)));
  if (mutool.length === 0) {
    console.log("mutool run could not redact the file: no comparison");
    process.exitCode = 1;
    return;
  }
  const reference = median(mutool.map((entry) => entry.wallMs));
  const cpuTimes = mutool.flatMap((entry) => (entry.cpuMs === undefined ? [] : [entry.cpuMs]));
  const referenceCpu = cpuTimes.length === mutool.length ? median(cpuTimes) : undefined;
  console.log(
    row("mutool run, same box", referenceCpu === undefined ? "-" : referenceCpu.toFixed(0), reference.toFixed(0)),
  );
  const ratio = ours / reference;
  if (referenceCpu !== undefined)
    console.log(`processor time, redaction / mutool: ${(median(cpu) / referenceCpu).toFixed(2)}x`);
  console.log(
    `wall time, redaction / mutool: ${ratio.toFixed(2)}x (goal at most ${GOAL_MUTOOL_RATIO}x): ${
      ratio <= GOAL_MUTOOL_RATIO ? "met" : "NOT met"
    }`,
  );
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
