#!/usr/bin/env -S node --import tsx
// The text rewrite deleting one word on each page of a 100-page document,
// against its floor measured in the same run: a bare pdf.js text pass over
// the same pages plus a PDF-library load and save of the file (the work no
// rewrite can avoid). Times are medians of processor time (user + system of
// this process, which also runs pdf.js here), with wall time beside them;
// `qpdf --object-streams=disable` on the same file is printed for reference.
//
//   node --import tsx bench/text-rewrite/run.ts [--pages N] [--runs N] [--small]
//
// --small (or QUILLSPAN_BENCH_SMALL=1) runs once on 10 pages, for CI.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { rewriteText } from "../../packages/core/src/zez-aduz/engines";
import { PDFDocument, PDFName } from "../../packages/core/src/zez-aduz/streams/pdf-library";
import { loadAndSave, median, openPdfJsDocument, pdfJsTextPass, type Timing, timed } from "../engine-floor";

const GOAL_FLOOR_RATIO = 1.5;
const LINES_PER_PAGE = 40;
const DELETED_WORD = "Obsolete";

const { values } = parseArgs({
  options: {
    pages: { type: "string" },
    runs: { type: "string" },
    small: { type: "boolean" },
  },
});
const small = values.small === true || process.env.QUILLSPAN_BENCH_SMALL === "1";
const pageCount = Number(values.pages ?? (small ? 10 : 100));
const runs = Number(values.runs ?? (small ? 1 : 5));

// Pages of typeset lines, each line its own BT with a TJ of kerned words;
// the word to delete stands once per page, in the middle of a line.
async function buildDocument(): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const font = context.register(
    context.obj({
      Type: "Font",
      Subtype: "Type1",
      BaseFont: "Helvetica",
      Encoding: "WinAnsiEncoding",
    }),
  );
  for (let page = 0; page < pageCount; page += 1) {
    const pdfPage = pdfDoc.addPage([612, 792]);
    pdfPage.node.set(PDFName.of("Resources"), context.obj({ Font: { F1: font } }));
    const lines: string[] = [];
    for (let line = 0; line < LINES_PER_PAGE; line += 1) {
      const middle = line === page % LINES_PER_PAGE ? `(${DELETED_WORD}) -250 ` : "";
      lines.push(
        `BT /F1 10 Tf 72 ${740 - line * 16} Td [(Line ${line + 1} of page ${page + 1}:) -250 ` +
          `(quick) 15 (brown) -250 ${middle}(fox jumps over the lazy dog) -250 (again.)] TJ ET`,
      );
    }
    pdfPage.node.set(PDFName.of("Contents"), context.register(context.flateStream(lines.join("\n"))));
  }
  return pdfDoc.save({ useObjectStreams: false });
}

function qpdfMilliseconds(bytes: Uint8Array): number {
  const folder = mkdtempSync(join(tmpdir(), "text-rewrite-bench-"));
  try {
    const input = join(folder, "in.pdf");
    writeFileSync(input, bytes);
    const started = performance.now();
    const result = spawnSync("qpdf", ["--object-streams=disable", input, join(folder, "out.pdf")]);
    if (result.status !== 0) throw new Error(`qpdf failed: ${result.stderr}`);
    return performance.now() - started;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function main(): Promise<void> {
  const bytes = await buildDocument();
  const matches = [{ text: DELETED_WORD, replacement: "" }];
  const environment = { openPdfJsDocument, getMeasureContext: () => undefined };
  // One untimed round warms the module loads and the compiler.
  const check = await rewriteText(bytes, matches, environment);
  const count = (text: string): number => text.split(DELETED_WORD).length - 1;
  const found = [count(await pdfJsTextPass(bytes)), count(await pdfJsTextPass(check.bytes))];
  if (found[0] !== pageCount || found[1] !== 0) throw new Error(`the word was found ${found.join(" then ")} times`);

  const floor: Timing[] = [];
  const rewrite: Timing[] = [];
  const qpdf: number[] = [];
  for (let run = 0; run < runs; run += 1) {
    const text = await timed(() => pdfJsTextPass(bytes));
    const save = await timed(() => loadAndSave(bytes));
    floor.push({ cpuMs: text.cpuMs + save.cpuMs, wallMs: text.wallMs + save.wallMs });
    rewrite.push(await timed(() => rewriteText(bytes, matches, environment)));
    qpdf.push(qpdfMilliseconds(bytes));
  }

  const floorCpu = median(floor.map((entry) => entry.cpuMs));
  const rewriteCpu = median(rewrite.map((entry) => entry.cpuMs));
  const ratio = rewriteCpu / floorCpu;
  const row = (name: string, cpu: string, wall: string): string =>
    `${name.padEnd(44)}${cpu.padStart(10)}${wall.padStart(10)}`;
  const kibibytes = Math.round(bytes.length / 1024);
  console.log(
    `text rewrite: delete one word on each of ${pageCount} pages (${kibibytes} KiB),` + ` median of ${runs} run(s)`,
  );
  console.log(row("", "cpu ms", "wall ms"));
  console.log(
    row(
      "floor (pdf.js text pass + load and save)",
      floorCpu.toFixed(0),
      median(floor.map((entry) => entry.wallMs)).toFixed(0),
    ),
  );
  console.log(row("rewrite", rewriteCpu.toFixed(0), median(rewrite.map((entry) => entry.wallMs)).toFixed(0)));
  console.log(row("qpdf --object-streams=disable (reference)", "-", median(qpdf).toFixed(0)));
  console.log(
    `rewrite / floor: ${ratio.toFixed(2)}x (goal at most ${GOAL_FLOOR_RATIO}x): ${
      ratio <= GOAL_FLOOR_RATIO ? "met" : "NOT met"
    }`,
  );
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
