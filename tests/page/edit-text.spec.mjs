// Edit Text in the page: a click on existing text masks the span and puts
// a focused text box with its words in its place; the span's record is
// queued in whitedOutSpans; a second click on the edited span makes no
// second box; a box left blank goes while the words stay masked; the
// export of the third of three equal lines keeps the other two.
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";

const { PDFDocument, StandardFonts } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");

test.describe.configure({ timeout: 90_000 });

const LINE = "The quick brown fox jumps over the lazy dog.";

async function armEditText(page) {
  await page.click("#insert-dropdown-btn");
  await page.click("#edit-text-mode");
  await expect(page.locator("#edit-text-mode")).toHaveClass(/active/);
  await expect(page.locator('#pdf-container .page[data-page-num="1"]')).toHaveClass(/edit-text-mode/);
}

function lineSpan(page) {
  return page.locator('.page[data-page-num="1"] .textLayer > span', { hasText: LINE });
}

test("a click on existing text makes a text box with its words and queues the span's record", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  await armEditText(page);
  const span = lineSpan(page);
  const spanBox = await span.boundingBox();
  await span.click();
  const box = page.locator(".annotation-text");
  await expect(box).toHaveCount(1);
  await expect(box).toBeFocused();
  await expect(box).toHaveValue(LINE);
  await expect(span).toHaveAttribute("data-edited", "true");
  await expect(page.locator('.page[data-page-num="1"] .edited-text-mask')).toHaveCount(1);

  const state = await page.evaluate(() => {
    const [record] = window.annotations.get(1);
    const { textarea, ...data } = record;
    return {
      record: data,
      spans: window.whitedOutSpans.get(1),
      spanId: document.querySelector('[data-edited="true"]').dataset.spanId,
    };
  });
  expect(state.spans).toEqual([{ id: state.spanId, text: LINE, rect: expect.any(Array) }]);
  const [left, top, right, bottom] = state.spans[0].rect;
  expect(right - left).toBeCloseTo(spanBox.width, 0);
  expect(bottom - top).toBeCloseTo(spanBox.height, 0);
  // Same words, a text size and the span's place.
  expect(state.record).toMatchObject({
    text: LINE,
    fontFamily: "helvetica",
    fontWeight: "normal",
    fontStyle: "normal",
    rotation: 0,
    manuallyResized: false,
  });
  expect(state.record.fontSize).toBeGreaterThan(8);
  expect(state.record.fontSize).toBeLessThan(30);
  expect(state.record.x).toBeCloseTo(left, 0);
  // Placed so that its first baseline stands on the span's (the export's baseline is judged in
  // edit-text-look.spec.mjs): a few px above the span's top, as the box's ascent exceeds the span's.
  expect(state.record.y).toBeLessThan(top);
  expect(state.record.y).toBeGreaterThan(top - (bottom - top) / 2);
  // Sampled from the canvas: the black ink, not the grey of its anti-aliased edges.
  const [, red, green, blue] = state.record.color.match(/^rgb\((\d+), (\d+), (\d+)\)$/).map(Number);
  expect([red === green && green === blue, red <= 10]).toEqual([true, true]);

  // A second click on the edited span makes no second box.
  await span.dispatchEvent("click");
  await expect(box).toHaveCount(1);
  expect(await page.evaluate(() => window.whitedOutSpans.get(1).length)).toBe(1);

  // Blanking the box and leaving it removes the box; the span stays edited and masked.
  await box.fill("");
  await box.evaluate((node) => node.blur());
  await expect(box).toHaveCount(0);
  expect(await page.evaluate(() => window.annotations.get(1).length)).toBe(0);
  await expect(span).toHaveAttribute("data-edited", "true");
  await expect(page.locator('.page[data-page-num="1"] .edited-text-mask')).toHaveCount(1);
  expect(pageProblems).toEqual([]);
});

test("outside Edit Text a click on text changes nothing, and undo takes an edit back", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  await lineSpan(page).dispatchEvent("click");
  await expect(page.locator('[data-edited="true"]')).toHaveCount(0);
  await armEditText(page);
  await lineSpan(page).click();
  await expect(page.locator(".annotation-text")).toHaveCount(1);
  await page.click("#undo-btn");
  await expect(page.locator('[data-edited="true"]')).toHaveCount(0);
  await expect(page.locator(".edited-text-mask")).toHaveCount(0);
  await expect(page.locator(".annotation-text")).toHaveCount(0);
  expect(pageProblems).toEqual([]);
});

const REPEATED = "Repeated words here";

async function threeEqualLines() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const pdfPage = doc.addPage([612, 792]);
  for (const y of [700, 600, 500]) pdfPage.drawText(REPEATED, { x: 72, y, size: 20, font });
  const path = join(tmpdir(), `quillspan-edit-three-${process.pid}.pdf`);
  writeFileSync(path, await doc.save());
  return path;
}

test("editing the third of three equal lines: the export keeps the other two and draws the new words", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, await threeEqualLines(), 1);
  await armEditText(page);
  const third = page.locator(".textLayer > span", { hasText: REPEATED }).nth(2);
  await third.click();
  const box = page.locator(".annotation-text");
  await expect(box).toBeFocused();
  await box.fill("Changed third line");
  const { path } = await downloadExport(page);
  const text = execFileSync("pdftotext", [path, "-"], { encoding: "utf8" });
  expect(text.split(REPEATED).length - 1).toBe(2);
  expect(text.split("Changed third line").length - 1).toBe(1);
  expect(text.lastIndexOf(REPEATED)).toBeLessThan(text.indexOf("Changed third line"));
  expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]|Setting up fake worker/.test(line))).toEqual([]);
});
