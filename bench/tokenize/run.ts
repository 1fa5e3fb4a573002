#!/usr/bin/env -S node --import tsx
// Tokenizer and parser throughput on a 20 MB content stream (text, paths,
// strings with escapes and inline images with binary data), as medians of
// several runs, with the time of `qpdf --qdf` (which decodes and normalises
// the same stream) on a PDF holding it as the base of the ratio.
//
//   node --import tsx bench/tokenize/run.ts [--runs N] [--megabytes N]
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { latin1BytesToString } from "../../packages/core/src/zez-aduz/syntax/latin1";
import { parseContentStreamTokens } from "../../packages/core/src/zez-aduz/operations/operations";
import { PDFDocument, PDFName } from "../../packages/core/src/zez-aduz/streams/pdf-library";
import { tokenizeContentStream } from "../../packages/core/src/zez-aduz/syntax/tokenizer";

const BYTES_PER_MEGABYTE = 1024 * 1024;
const INLINE_IMAGE_BYTES = 96;

function contentBlock(index: number): string {
  const x = (index * 7.25) % 500;
  const y = 800 - (index % 700);
  const image = Array.from({ length: INLINE_IMAGE_BYTES }, (_, at) => String.fromCharCode((index + at * 37) % 256)).join("");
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

async function qpdfQdfMs(stream: Uint8Array, runs: number): Promise<number> {
  const pdfDoc = await PDFDocument.create();
  const page = pdfDoc.addPage();
  page.node.set(PDFName.of("Contents"), pdfDoc.context.register(pdfDoc.context.flateStream(stream)));
  const folder = mkdtempSync(join(tmpdir(), "bench-tokenize-"));
  try {
    const input = join(folder, "in.pdf");
    writeFileSync(input, await pdfDoc.save({ useObjectStreams: false }));
    return median(Array.from({ length: runs }, () => timeMs(() => {
      const result = spawnSync("qpdf", ["--qdf", input, join(folder, "out.pdf")]);
      if (result.status !== 0) throw new Error(`qpdf --qdf failed: ${result.stderr}`);
    })));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function main(): Promise<void> {
  const { values } = parseArgs({ options: { runs: { type: "string", default: "5" }, megabytes: { type: "string", default: "20" } } });
  const runs = Number(values.runs);
  const stream = buildStream(Number(values.megabytes));
  const megabytes = stream.length / BYTES_PER_MEGABYTE;
  const source = latin1BytesToString(stream);
  let tokenCount = 0;
  let operationCount = 0;
  tokenizeContentStream(source);
  const latin1 = median(Array.from({ length: runs }, () => timeMs(() => latin1BytesToString(stream))));
  const tokenize = median(Array.from({ length: runs }, () => timeMs(() => { tokenCount = tokenizeContentStream(source).length; })));
  const fromBytes = median(Array.from({ length: runs }, () => timeMs(() => {
    operationCount = parseContentStreamTokens(tokenizeContentStream(stream)).length;
  })));
  const parseOnly = median(Array.from({ length: runs }, () => {
    const tokens = tokenizeContentStream(source);
    return timeMs(() => parseContentStreamTokens(tokens));
  }));
  const qpdf = await qpdfQdfMs(stream, runs);
  const rate = (ms: number) => `${(megabytes / (ms / 1000)).toFixed(1)} MB/s`;
  console.log(`content stream: ${megabytes.toFixed(1)} MB, ${tokenCount} tokens, ${operationCount} operations (median of ${runs})`);
  console.log(`Latin-1 read:          ${latin1.toFixed(0)} ms  ${rate(latin1)}`);
  console.log(`tokenize (text):       ${tokenize.toFixed(0)} ms  ${rate(tokenize)}`);
  console.log(`parse (tokens given):  ${parseOnly.toFixed(0)} ms  ${rate(parseOnly)}`);
  console.log(`bytes → operations:    ${fromBytes.toFixed(0)} ms  ${rate(fromBytes)}`);
  console.log(`qpdf --qdf (base):     ${qpdf.toFixed(0)} ms  ${rate(qpdf)}`);
  console.log(`ratio bytes → operations / qpdf --qdf: ${(fromBytes / qpdf).toFixed(2)}`);
}

await main();
