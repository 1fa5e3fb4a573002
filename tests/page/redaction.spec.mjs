// Redaction boxes through the export: a box set over a word (as the
// redaction-box tool records it) is removed from the downloaded file's
// content, judged by pdftotext, mutool's structured text and the inflated
// streams, while every other word keeps its place; and the redaction worker
// answered directly: its report comes first, then the bytes or the error.
import { createRequire } from "node:module";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, expectDownloadIdle, openDocument, run } from "./export-helpers.mjs";
import { recordDialogs } from "./open-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";

test.describe.configure({ timeout: 90_000 });

const require = createRequire(import.meta.url);
const {
  PDFDocument,
  PDFName,
  StandardFonts,
  concatTransformationMatrix,
  drawObject,
  popGraphicsState,
  pushGraphicsState,
} = require("pdf-lib-plus-encrypt");
const REFUSED_ALERT =
  "Page 1 is unsupported: Image XObject /Deep is unsupported: BitsPerComponent 16 is not supported by redaction yet. Nothing was saved.";
const EXPORT_FAILED_LOG =
  /^console error: The PDF export failed:|\[PDF-ENGINE-REPORT\]|Setting up fake worker|Redaction Worker Error/;

const LINES = [
  ["Alpha", "Bravo", "Charlie"],
  ["Delta", "Echo", "Foxtrot"],
];
const SIZE = 14;
const EXPECTED_LOG = /\[PDF-ENGINE-REPORT\]|Setting up fake worker/;

/** Two lines of Helvetica words on a Letter page; answers the path and "Bravo"'s box in points. */
async function writeWordsFixture({ image = false } = {}) {
  const doc = await PDFDocument.create();
  doc.setCreationDate(new Date("2025-01-01T00:00:00Z"));
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([612, 792]);
  LINES.forEach((words, index) => page.drawText(words.join(" "), { x: 72, y: 700 - 40 * index, size: SIZE, font }));
  if (image) {
    // A 16-bit gray image: its samples cannot be blanked and written back faithfully, so redaction refuses it.
    const deep = doc.context.register(
      doc.context.stream(new Uint8Array(8), {
        Type: "XObject",
        Subtype: "Image",
        Width: 2,
        Height: 2,
        BitsPerComponent: 16,
        ColorSpace: "DeviceGray",
      }),
    );
    page.node.setXObject(PDFName.of("Deep"), deep);
    page.pushOperators(
      pushGraphicsState(),
      concatTransformationMatrix(200, 0, 0, 30, 60, 690),
      drawObject("Deep"),
      popGraphicsState(),
    );
  }
  const left = 72 + font.widthOfTextAtSize("Alpha ", SIZE);
  const target = { x: left - 1, y: 696, width: font.widthOfTextAtSize("Bravo", SIZE) + 2, height: 18 };
  const path = writeScratch(Buffer.from(await doc.save({ useObjectStreams: false })), "words.pdf");
  return { path, target };
}

// The box in the page box's base pixels: points scaled by the canvas's base width over 612.
async function setBox(page, box) {
  await page.evaluate(
    ({ target }) => {
      const canvas = document.querySelector('#pdf-container .page[data-original-page="1"] canvas');
      const k = Number(canvas.dataset.baseWidth) / 612;
      window.blackBoxes.set(1, [
        {
          id: "element_901",
          x: target.x * k,
          y: (792 - target.y - target.height) * k,
          width: target.width * k,
          height: target.height * k,
        },
      ]);
    },
    { target: box },
  );
}

function bboxWords(path) {
  const html = run("pdftotext", ["-bbox", path, "-"]);
  return [
    ...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
  ].map((found) => ({ text: found[5], box: found.slice(1, 5).map(Number) }));
}

test("a box over a word removes it from the file and keeps every other word in place", async ({
  page,
  pageProblems,
}) => {
  const { path: input, target } = await writeWordsFixture();
  await openDocument(page, input, 1);
  await setBox(page, target);
  const { path } = await downloadExport(page);
  expect(run("pdftotext", [path, "-"])).not.toContain("Bravo");
  expect(run("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, "1"])).not.toMatch(/c="B"/);
  const inflated = `${path}.qdf.pdf`;
  run("qpdf", ["--qdf", "--object-streams=disable", path, inflated]);
  expect(run("cat", [inflated])).not.toContain("Bravo");
  const before = bboxWords(input).filter((word) => word.text !== "Bravo");
  const after = bboxWords(path);
  expect(after.map((word) => word.text)).toEqual(before.map((word) => word.text));
  after.forEach((word, index) =>
    word.box.forEach((value, side) =>
      expect(Math.abs(value - before[index].box[side]), `${word.text} ${side}`).toBeLessThanOrEqual(0.05),
    ),
  );
  expect(pageProblems.filter((line) => !EXPECTED_LOG.test(line))).toEqual([]);
});

test("a box the engine cannot redact with certainty stops the export with its reason and writes nothing", async ({
  page,
  pageProblems,
}) => {
  const { path: input, target } = await writeWordsFixture({ image: true });
  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  await openDocument(page, input, 1);
  await setBox(page, target);
  await page.click("#save-btn");
  await expect(page.locator("#save-btn .btn-label")).toHaveText("Error");
  await expectDownloadIdle(page);
  expect(
    pageProblems.some(
      (line) =>
        line.startsWith("console error: The PDF export failed:") &&
        line.includes(
          "Redaction Worker Error: Page 1 is unsupported: Image XObject /Deep is unsupported: BitsPerComponent 16",
        ),
    ),
    pageProblems.join("\n"),
  ).toBe(true);
  // The engine's own sentence is the alert, once (no notification repeats it).
  expect(dialogs).toEqual([REFUSED_ALERT]);
  await expect(page.locator(".toast.error")).toHaveCount(0);
  expect(downloads).toBe(0);
  expect(pageProblems.filter((line) => !EXPORT_FAILED_LOG.test(line))).toEqual([]);
});

test("recognised text under a box stays out of the download; recognised lines clear of every box are drawn", async ({
  page,
  pageProblems,
}) => {
  const { path: input } = await writeWordsFixture();
  await openDocument(page, input, 1);
  // The first line's recognised text lies where its words are; the second sits lower on the page.
  const covered = { x: 60, y: 690, width: 320, height: 25 };
  await page.evaluate(() =>
    window.ocrTextBlocks.set(1, [
      { text: "Hidden recognised words", confidence: 0.9, bounds: [0.1, 0.1, 0.5, 0.03] },
      { text: "Kept recognised words", confidence: 0.9, bounds: [0.1, 0.5, 0.5, 0.03] },
    ]),
  );
  await setBox(page, covered);
  const { path } = await downloadExport(page);
  const text = run("pdftotext", [path, "-"]).replace(/\s+/g, " ");
  expect(text).not.toMatch(/Hidden|Alpha|Bravo|Charlie/);
  expect(text).toContain("Kept recognised words");
  expect(text).toContain("Delta Echo Foxtrot");
  expect(pageProblems.filter((line) => !EXPECTED_LOG.test(line))).toEqual([]);
});

test("the redaction worker answers with its report first, then the bytes or the error kind", async ({ page }) => {
  const { path: input, target } = await writeWordsFixture();
  await openDocument(page, input, 1);
  const bytes = [...(await import("node:fs")).readFileSync(input)];
  const answers = await page.evaluate(
    async ({ data, box }) => {
      const ask = (message) =>
        new Promise((resolve) => {
          const worker = new Worker("/redaction-worker.js?v=2026-10-16-qa1");
          const received = [];
          worker.onmessage = (event) => {
            // pdf.js, run in the worker without a worker of its own, talks on the same port; its messages are not answers.
            if (event.data?.sourceName !== undefined) return;
            received.push(event.data);
            if (event.data?.type !== "engineReport") {
              worker.terminate();
              resolve(
                received.map((entry) =>
                  entry.type === "engineReport"
                    ? {
                        report: entry.report.status,
                        error: entry.report.error,
                        count: entry.report.rectangleCount,
                        operation: entry.report.operation,
                      }
                    : entry.buffer
                      ? { bytes: entry.buffer.byteLength }
                      : { type: entry.type, error: entry.error },
                ),
              );
            }
          };
          worker.postMessage(message);
        });
      const file = new Uint8Array(data);
      // Page scale 2: every coordinate and the page height are twice the points.
      const rects = [
        {
          pageNum: 1,
          pageHeight: 1584,
          rects: [{ startX: box.x * 2, startY: (792 - box.y - box.height) * 2, w: box.width * 2, h: box.height * 2 }],
        },
      ];
      return {
        ok: await ask({ fileBuffer: file, rectangles: rects, pageScale: 2 }),
        flatten: await ask({ type: "flatten", fileBuffer: file, rectangles: rects }),
        missing: await ask({ fileBuffer: file }),
        outside: await ask({
          fileBuffer: file,
          rectangles: [{ pageNum: 3, rects: [{ startX: 1, startY: 1, w: 5, h: 5 }] }],
        }),
      };
    },
    { data: bytes, box: target },
  );
  expect(answers.ok[0]).toEqual({ report: "ok", error: undefined, count: 1, operation: "rectRedact" });
  expect(answers.ok[1].bytes).toBeGreaterThan(0);
  expect(answers.flatten).toEqual([
    {
      report: "error",
      error: "Flatten must complete in the editor's native flatten path.",
      count: 1,
      operation: "rectRedact",
    },
    { type: "flattenError", error: "Flatten must complete in the editor's native flatten path." },
  ]);
  expect(answers.missing[1]).toEqual({ type: "error", error: "Missing PDF data or rectangles." });
  expect(answers.outside[1]).toEqual({
    type: "error",
    error: "Page 3 is out of bounds for zez-aduz rectangle redaction.",
  });
  expect(answers.outside[0].report).toBe("error");
});
