#!/usr/bin/env -S node --import tsx
// Tokenizer and parser throughput on a content stream (text, paths, colours,
// strings with escapes and inline images with binary data), as medians of
// several runs, with the time of `qpdf --qdf` (which decodes and normalises
// the same stream) on a PDF holding it as the base of the ratio, timed in
// turns with the engines' parse path, and the heap
// the token store keeps per token. The engines' parse path is what their
// walks do: the operation list over the token store, read by index, with a
// record made (and dropped) for each operation a walk looks at, whose
// operands are made when read; timed here with the operands of every show,
// Tf, cm and colour operation read, as the text walks read them. Beside it,
// the same with every operation's record kept, as edits index into them.
// Ends with the goals and whether each is met.
//
//   node --import tsx bench/tokenize/run.ts [--runs N] [--megabytes N] [--small]
//
// --small (or QUILLSPAN_BENCH_SMALL=1) runs once on 1 MB, for CI.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import {
  parseContentStreamOperationList,
  parseContentStreamOperationViews,
} from "../../packages/core/src/zez-aduz/operations/operation-list";
import { PDFDocument, PDFName } from "../../packages/core/src/zez-aduz/streams/pdf-library";
import { latin1BytesToString } from "../../packages/core/src/zez-aduz/syntax/latin1";
import { parseContentStreamOperations } from "../../packages/core/src/zez-aduz/operations/operations";
import { tokenizeContentStream, tokenizeContentStreamToStore } from "../../packages/core/src/zez-aduz/syntax/tokenizer";

const BYTES_PER_MEGABYTE = 1024 * 1024;
const INLINE_IMAGE_BYTES = 96;
const GOAL_TOKENIZE_MB_PER_S = 30;
const GOAL_QPDF_RATIO = 1.0;
const GOAL_HEAP_BYTES_PER_TOKEN = 24;
const GOAL_ENGINE_PATH_QPDF_RATIO = 3.0;
// The operations whose operands a text walk reads.
const OPERANDS_READ: ReadonlySet<string> = new Set(["Tj", "TJ", "'", '"', "Tf", "Tm", "Td", "cm", "rg", "Do"]);

/** The engines' parse path as a walk uses it: every operator, and the operands of the operations it reads. */
function engineParsePath(stream: Uint8Array): number {
  const list = parseContentStreamOperationList(stream);
  let read = 0;
  for (let index = 0; index < list.count; index += 1) {
    if (OPERANDS_READ.has(list.operatorOf(index))) read += list.view(index).operands.length;
  }
  return read;
}

/** The same walk over the kept record of every operation. */
function keptViewsPath(stream: Uint8Array): number {
  let read = 0;
  for (const operation of parseContentStreamOperationViews(stream)) {
    if (OPERANDS_READ.has(operation.operator)) read += operation.operands.length;
  }
  return read;
}

function contentBlock(index: number): string {
  const x = (index * 7.25) % 500;
  const y = 800 - (index % 700);
  const image = Array.from({ length: INLINE_IMAGE_BYTES }, (_, at) =>
    String.fromCharCode((index + at * 37) % 256),
  ).join("");
  return [
    `q 1 0 0 1 ${x.toFixed(2)} ${y} cm 0.5 0.25 0.125 rg`,
    `BT /F${index % 5} 11.5 Tf 1.2 0 0 1.2 ${x} ${y} Tm (Line ${index} \\(escaped\\) \\101\\102) Tj`,
    `[(Kern) -20.5 (ed) 120 <48656C6C6F>] TJ 4. 700 Td (next) ' ET`,
    `${x} ${y} m ${x + 10.125} ${y} l ${x + 10} ${y + 5.5} ${x + 2} ${y + 8} ${x} ${y} c h f`,
    `<</MCID ${index}>> BDC 0 0 10 10 re S EMC % comment ${index}`,
    index % 4 === 0 ? `BI /W 8 /H 12 /BPC 8 /CS /G ID ${image} EI` : "",
    "Q\n",
  ].join("\n");
}

function buildStream(megabytes: number): Uint8Array {
  const target = megabytes * BYTES_PER_MEGABYTE;
  const parts: string[] = [];
  let length = 0;
  for (let index = 0; length < target; index += 1) {
    const block = contentBlock(index);
    parts.push(block);
    length += block.length;
  }
  return Uint8Array.from(parts.join("").slice(0, target), (character) => character.charCodeAt(0));
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeMs(run: () => void): number {
  const started = performance.now();
  run();
  return performance.now() - started;
}

setFlagsFromString("--expose-gc");
const collectGarbage = runInNewContext("gc") as () => void;

/** Heap and array-buffer bytes that `build`'s result keeps alive, after full collections. */
function retainedBytes(build: () => unknown): { bytes: number; kept: unknown } {
  collectGarbage();
  collectGarbage();
  const before = process.memoryUsage();
  const kept = build();
  collectGarbage();
  collectGarbage();
  const after = process.memoryUsage();
  return { bytes: after.heapUsed + after.arrayBuffers - before.heapUsed - before.arrayBuffers, kept };
}

/** A PDF holding the stream in a scratch folder, and one timed `qpdf --qdf` of it per call. */
async function qpdfQdfRunner(stream: Uint8Array): Promise<{ timeMs: () => number; remove: () => void }> {
  const pdfDoc = await PDFDocument.create();
  const page = pdfDoc.addPage();
  page.node.set(PDFName.of("Contents"), pdfDoc.context.register(pdfDoc.context.flateStream(stream)));
  const folder = mkdtempSync(join(tmpdir(), "bench-tokenize-"));
  const input = join(folder, "in.pdf");
  writeFileSync(input, await pdfDoc.save({ useObjectStreams: false }));
  return {
    timeMs: () =>
      timeMs(() => {
        const result = spawnSync("qpdf", ["--qdf", input, join(folder, "out.pdf")]);
        if (result.status !== 0) throw new Error(`qpdf --qdf failed: ${result.stderr}`);
      }),
    remove: () => rmSync(folder, { recursive: true, force: true }),
  };
}

async function main(): Promise<void> {
  const { values } = parseArgs({
    options: {
      runs: { type: "string" },
      megabytes: { type: "string" },
      small: { type: "boolean", default: false },
    },
  });
  const small = values.small || process.env.QUILLSPAN_BENCH_SMALL === "1";
  const runs = Number(values.runs ?? (small ? 1 : 5));
  const stream = buildStream(Number(values.megabytes ?? (small ? 1 : 20)));
  const megabytes = stream.length / BYTES_PER_MEGABYTE;
  const source = latin1BytesToString(stream);
  let tokenCount = 0;
  let operationCount = 0;
  tokenizeContentStreamToStore(source);
  parseContentStreamOperationList(stream);
  const latin1 = median(Array.from({ length: runs }, () => timeMs(() => latin1BytesToString(stream))));
  const tokenize = median(
    Array.from({ length: runs }, () =>
      timeMs(() => {
        tokenCount = tokenizeContentStreamToStore(source).count;
      }),
    ),
  );
  const fromBytes = median(
    Array.from({ length: runs }, () =>
      timeMs(() => {
        operationCount = parseContentStreamOperationList(stream).count;
      }),
    ),
  );
  const parseOnly = median(
    Array.from({ length: runs }, () => {
      const tokens = tokenizeContentStreamToStore(source);
      return timeMs(() => parseContentStreamOperationList(tokens));
    }),
  );
  const records = median(Array.from({ length: runs }, () => timeMs(() => parseContentStreamOperations(stream))));
  // The engines' path and qpdf take turns, so that a change in the
  // machine's load meets both sides of their ratio alike.
  const qpdfRunner = await qpdfQdfRunner(stream);
  const qpdfTimes: number[] = [];
  const engineTimes: number[] = [];
  try {
    engineParsePath(stream);
    for (let run = 0; run < runs; run += 1) {
      qpdfTimes.push(qpdfRunner.timeMs());
      engineTimes.push(timeMs(() => engineParsePath(stream)));
    }
  } finally {
    qpdfRunner.remove();
  }
  const enginePath = median(engineTimes);
  const qpdf = median(qpdfTimes);
  keptViewsPath(stream);
  const keptViews = median(Array.from({ length: runs }, () => timeMs(() => keptViewsPath(stream))));
  const storeHeap = retainedBytes(() => tokenizeContentStreamToStore(source)).bytes / tokenCount;
  const recordHeap = retainedBytes(() => tokenizeContentStream(source)).bytes / tokenCount;
  const rate = (ms: number) => megabytes / (ms / 1000);
  const line = (label: string, ms: number) =>
    console.log(`${label.padEnd(34)}${ms.toFixed(0).padStart(6)} ms  ${rate(ms).toFixed(1).padStart(6)} MB/s`);
  console.log(
    `content stream: ${megabytes.toFixed(1)} MB, ${tokenCount} tokens, ${operationCount} operations (median of ${runs})`,
  );
  console.log(
    `machine load (1, 5, 15 min): ${loadavg()
      .map((value) => value.toFixed(2))
      .join(", ")}`,
  );
  line("Latin-1 read", latin1);
  line("tokenize (text, token store)", tokenize);
  line("parse (token store given)", parseOnly);
  line("bytes → operations (store)", fromBytes);
  line("bytes → operation records", records);
  line("engines' parse path (list walk)", enginePath);
  line("same, every record kept", keptViews);
  line("qpdf --qdf (base)", qpdf);
  console.log(
    `heap per token: token store ${storeHeap.toFixed(1)} bytes, token records ${recordHeap.toFixed(1)} bytes`,
  );
  const ratio = rate(fromBytes) / rate(qpdf);
  const engineRatio = rate(enginePath) / rate(qpdf);
  const goals: [string, string, boolean][] = [
    [
      `tokenize ≥ ${GOAL_TOKENIZE_MB_PER_S} MB/s`,
      `${rate(tokenize).toFixed(1)} MB/s`,
      rate(tokenize) >= GOAL_TOKENIZE_MB_PER_S,
    ],
    [
      `bytes → operations ≥ ${GOAL_QPDF_RATIO.toFixed(1)}x qpdf --qdf`,
      `${ratio.toFixed(2)}x`,
      ratio >= GOAL_QPDF_RATIO,
    ],
    [
      `engines' parse path ≥ ${GOAL_ENGINE_PATH_QPDF_RATIO.toFixed(1)}x qpdf --qdf`,
      `${engineRatio.toFixed(2)}x`,
      engineRatio >= GOAL_ENGINE_PATH_QPDF_RATIO,
    ],
    [
      `heap per token ≤ ${GOAL_HEAP_BYTES_PER_TOKEN} bytes`,
      `${storeHeap.toFixed(1)} bytes`,
      storeHeap <= GOAL_HEAP_BYTES_PER_TOKEN,
    ],
  ];
  console.log("\n| goal | measured | met |\n|---|---|---|");
  for (const [goal, measured, met] of goals) console.log(`| ${goal} | ${measured} | ${met ? "yes" : "no"} |`);
}

await main();
