#!/usr/bin/env -S node --import tsx
// Rectangle redaction of one box on each of 20 text pages, against its
// floor measured in the same run: two bare pdf.js text passes over the
// boxed pages plus a PDF-library load and save of the file (the work no
// verified redaction can avoid: reading the text to plan, reading it back
// to prove the removal, and writing the file). Times are medians of
// processor time (user + system of this process, which also runs pdf.js
// here), with wall time beside them; `mutool run` applying the same boxes
// is printed for reference.
//
// Then pages that share one resource dictionary, each drawing its own
// header form from it with a box over it, so every page clones its form
// under a new name in the one XObject dictionary: 10 times the pages may
// take at most 15 times as long (no walk of the whole document per
// replaced name).
//
//   node --import tsx bench/redaction/run.ts [--pages N] [--runs N] [--small]
//
// --small (or QUILLSPAN_BENCH_SMALL=1) runs once on 4 pages (and 4 against
// 40 shared), for CI.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { redactRectangles } from "../../packages/core/src/zez-aduz/engines";
import type { RectRedaction } from "../../packages/core/src/zez-aduz/redaction/support-plan";
import { type PDFDict, PDFDocument, PDFName } from "../../packages/core/src/zez-aduz/streams/pdf-library";
import { loadAndSave, median, openPdfJsDocument, pdfJsTextPass, type Timing, timed } from "../engine-floor";

const GOAL_FLOOR_RATIO = 1.5;
const GOAL_SCALING_RATIO = 15;
const SCALING_FACTOR = 10;
const LINES_PER_PAGE = 40;
const PAGE_HEIGHT = 792;
const BOXED_WORD = "Obsolete";

const { values } = parseArgs({
  options: {
    pages: { type: "string" },
    runs: { type: "string" },
    small: { type: "boolean" },
  },
});
const small = values.small === true || process.env.QUILLSPAN_BENCH_SMALL === "1";
const pageCount = Number(values.pages ?? (small ? 4 : 20));
const runs = Number(values.runs ?? (small ? 1 : 5));

// Pages of 40 lines, each its own BT; the boxed word starts every line of
// its row at x 72, one row per page, so the box is the same rectangle.
function boxedLine(page: number): number {
  return page % LINES_PER_PAGE;
}

const HEADER_Y = 760;

/**
 * `pages` pages of 40 lines. Apart, each page has its own resources and
 * the boxed word starts one line; shared, every page names one resource
 * dictionary and draws its own header form from it, whose first word is
 * boxed.
 */
async function buildDocument(pages: number, shared = false): Promise<Uint8Array> {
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
  const headers = context.obj({}) as PDFDict;
  const sharedResources = context.register(context.obj({ Font: { F1: font }, XObject: headers }));
  for (let page = 0; page < pages; page += 1) {
    const pdfPage = pdfDoc.addPage([612, PAGE_HEIGHT]);
    pdfPage.node.set(PDFName.of("Resources"), shared ? sharedResources : context.obj({ Font: { F1: font } }));
    const lines: string[] = [];
    if (shared) {
      headers.set(
        PDFName.of(`Header${page + 1}`),
        context.register(
          context.flateStream(`BT /F1 10 Tf 72 ${HEADER_Y} Td (${BOXED_WORD} header of page ${page + 1}) Tj ET`, {
            Type: "XObject",
            Subtype: "Form",
            BBox: [0, 0, 612, PAGE_HEIGHT],
            Resources: { Font: { F1: font } },
          }),
        ),
      );
      lines.push(`/Header${page + 1} Do`);
    }
    for (let line = 0; line < LINES_PER_PAGE; line += 1) {
      const first = !shared && line === boxedLine(page) ? BOXED_WORD : "Current";
      lines.push(
        `BT /F1 10 Tf 72 ${740 - line * 16} Td [(${first}) -250 (line ${line + 1} of page ${page + 1}:)` +
          " -250 (quick) 15 (brown) -250 (fox jumps over the lazy dog) -250 (again.)] TJ ET",
      );
    }
    pdfPage.node.set(PDFName.of("Contents"), context.register(context.flateStream(lines.join("\n"))));
  }
  return pdfDoc.save({ useObjectStreams: false });
}

// One box over the boxed word of each page ("Obsolete" at 10 pt is 38.9 pt wide).
function redactionsOf(pages: number, shared = false): RectRedaction[] {
  return Array.from({ length: pages }, (_, page) => ({
    page: page + 1,
    boxes: [{ x: 71, y: (shared ? HEADER_Y : 740 - boxedLine(page) * 16) - 3, width: 40, height: 12 }],
  }));
}

// mutool's redaction of the same boxes (its rectangles count from the top left); undefined when it cannot run.
function mutoolMilliseconds(bytes: Uint8Array, redactions: readonly RectRedaction[]): number | undefined {
  const folder = mkdtempSync(join(tmpdir(), "redaction-bench-"));
  try {
    const input = join(folder, "in.pdf");
    const script = join(folder, "redact.js");
    writeFileSync(input, bytes);
    const boxes = redactions.map(({ page, boxes: [box] }) => [
      page - 1,
      box.x,
      PAGE_HEIGHT - box.y - box.height,
      box.x + box.width,
      PAGE_HEIGHT - box.y,
    ]);
    writeFileSync(
      script,
      `var doc = new PDFDocument(scriptArgs[0]);
var boxes = ${JSON.stringify(boxes)};
for (var i = 0; i < boxes.length; i++) {
  var page = doc.loadPage(boxes[i][0]);
  var annot = page.createAnnotation("Redact");
  annot.setRect([boxes[i][1], boxes[i][2], boxes[i][3], boxes[i][4]]);
  annot.update();
  page.applyRedactions();
}
doc.save(scriptArgs[1], "compress");
`,
    );
    const started = performance.now();
    const result = spawnSync("mutool", ["run", script, input, join(folder, "out.pdf")]);
    return result.status === 0 ? performance.now() - started : undefined;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const countBoxedWord = (text: string): number => text.split(BOXED_WORD).length - 1;

// Redacts once, untimed (warming the module loads and the compiler), and checks every boxed word went.
async function checkedRedaction(bytes: Uint8Array, redactions: RectRedaction[], pages: number): Promise<Uint8Array> {
  const result = await redactRectangles(bytes, redactions, { openPdfJsDocument });
  const found = [countBoxedWord(await pdfJsTextPass(bytes)), countBoxedWord(await pdfJsTextPass(result.bytes))];
  if (found[0] !== pages || found[1] !== 0) throw new Error(`the word was found ${found.join(" then ")} times`);
  return result.bytes;
}

// Shared resources: the same runs at `pageCount` pages and ten times as many, alternated.
async function sharedResourcesScaling(): Promise<void> {
  const sizes = [small ? 4 : pageCount, (small ? 4 : pageCount) * SCALING_FACTOR];
  const cases = await Promise.all(
    sizes.map(async (pages) => {
      const bytes = await buildDocument(pages, true);
      const redactions = redactionsOf(pages, true);
      await checkedRedaction(bytes, redactions, pages);
      return { pages, bytes, redactions, times: [] as Timing[] };
    }),
  );
  for (let run = 0; run < runs; run += 1) {
    for (const entry of cases) {
      entry.times.push(await timed(() => redactRectangles(entry.bytes, entry.redactions, { openPdfJsDocument })));
    }
  }
  const [few, many] = cases.map((entry) => ({
    ...entry,
    cpu: median(entry.times.map((time) => time.cpuMs)),
    wall: median(entry.times.map((time) => time.wallMs)),
  }));
  const ratio = many.cpu / few.cpu;
  console.log(`shared resources, each page's own header form boxed, median of ${runs} run(s)`);
  for (const entry of [few, many]) {
    console.log(
      `${`redaction, ${entry.pages} pages`.padEnd(48)}${entry.cpu.toFixed(0).padStart(10)}${entry.wall
        .toFixed(0)
        .padStart(10)}`,
    );
  }
  console.log(
    `${many.pages} / ${few.pages} pages: ${ratio.toFixed(2)}x (goal at most ${GOAL_SCALING_RATIO}x): ${
      ratio <= GOAL_SCALING_RATIO ? "met" : "NOT met"
    }`,
  );
}

async function main(): Promise<void> {
  const bytes = await buildDocument(pageCount);
  const redactions = redactionsOf(pageCount);
  const redact = () => redactRectangles(bytes, redactions, { openPdfJsDocument });
  const checked = await checkedRedaction(bytes, redactions, pageCount);

  const floor: Timing[] = [];
  const redaction: Timing[] = [];
  const mutool: number[] = [];
  for (let run = 0; run < runs; run += 1) {
    const first = await timed(() => pdfJsTextPass(bytes));
    const second = await timed(() => pdfJsTextPass(checked));
    const save = await timed(() => loadAndSave(bytes));
    floor.push({ cpuMs: first.cpuMs + second.cpuMs + save.cpuMs, wallMs: first.wallMs + second.wallMs + save.wallMs });
    redaction.push(await timed(redact));
    const reference = mutoolMilliseconds(bytes, redactions);
    if (reference !== undefined) mutool.push(reference);
  }

  const floorCpu = median(floor.map((entry) => entry.cpuMs));
  const redactionCpu = median(redaction.map((entry) => entry.cpuMs));
  const ratio = redactionCpu / floorCpu;
  const row = (name: string, cpu: string, wall: string): string =>
    `${name.padEnd(48)}${cpu.padStart(10)}${wall.padStart(10)}`;
  console.log(
    `rectangle redaction: one box on each of ${pageCount} pages (${Math.round(bytes.length / 1024)} KiB),` +
      ` median of ${runs} run(s)`,
  );
  console.log(row("", "cpu ms", "wall ms"));
  console.log(
    row(
      "floor (2 pdf.js text passes + load and save)",
      floorCpu.toFixed(0),
      median(floor.map((entry) => entry.wallMs)).toFixed(0),
    ),
  );
  console.log(row("redaction", redactionCpu.toFixed(0), median(redaction.map((entry) => entry.wallMs)).toFixed(0)));
  console.log(row("mutool run, same boxes (reference)", "-", mutool.length > 0 ? median(mutool).toFixed(0) : "n/a"));
  console.log(
    `redaction / floor: ${ratio.toFixed(2)}x (goal at most ${GOAL_FLOOR_RATIO}x): ${
      ratio <= GOAL_FLOOR_RATIO ? "met" : "NOT met"
    }`,
  );
  await sharedResourcesScaling();
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
