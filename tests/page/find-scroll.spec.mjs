// Find brings every match it goes to into view: the first match after
// typing, next and previous (wrapping), at two zooms, and the match Replace
// moves on to; judged by the selected highlight's box against the visible
// part of the page area.
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";

const { PDFDocument, StandardFonts } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");

test.describe.configure({ timeout: 120_000 });

const PAGES = 12;
// The word stands on pages 2, 7 and 12, near the bottom of 7 and 12.
const MATCH_PLACES = [
  [2, 700],
  [7, 60],
  [12, 80],
];

async function longDocument() {
  const pdfDoc = await PDFDocument.create();
  const font = await pdfDoc.embedFont(StandardFonts.Helvetica);
  for (let number = 1; number <= PAGES; number += 1) {
    const page = pdfDoc.addPage([612, 792]);
    page.drawText(`Page ${number} filler text`, { x: 72, y: 740, size: 12, font });
    for (const [where, y] of MATCH_PLACES) {
      if (where === number) page.drawText("the sieve stage", { x: 300, y, size: 12, font });
    }
  }
  const path = join(tmpdir(), `quillspan-find-scroll-${process.pid}.pdf`);
  writeFileSync(path, await pdfDoc.save());
  return path;
}

/** Whether the selected highlight lies wholly inside the visible part of the window and of every scrolling ancestor. */
function selectedInView(page) {
  return page.evaluate(() => {
    const mark = document.querySelector(".textLayer .highlight.selected");
    if (!mark) return "no selected highlight";
    const box = mark.getBoundingClientRect();
    let visible = { top: 0, bottom: window.innerHeight, left: 0, right: window.innerWidth };
    for (let node = mark.parentElement; node; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (!/(auto|scroll|hidden)/u.test(style.overflowY + style.overflowX)) continue;
      const rect = node.getBoundingClientRect();
      visible = {
        top: Math.max(visible.top, rect.top),
        bottom: Math.min(visible.bottom, rect.bottom),
        left: Math.max(visible.left, rect.left),
        right: Math.min(visible.right, rect.right),
      };
    }
    const inside =
      box.top >= visible.top && box.bottom <= visible.bottom && box.left >= visible.left && box.right <= visible.right;
    return inside ? "in view" : `off view: ${JSON.stringify(box)} outside ${JSON.stringify(visible)}`;
  });
}

async function expectCurrentInView(page, label) {
  await expect(page.locator("#search-results-count")).toHaveText(label);
  await expect.poll(() => selectedInView(page), { message: label }).toBe("in view");
}

for (const zoom of [1, 2]) {
  test(`each match Find goes to comes into view at zoom ${zoom}`, async ({ page, pageProblems }) => {
    await openDocument(page, await longDocument(), PAGES);
    await page.evaluate((value) => {
      window.currentZoom = value;
      window.__QUILLSPAN_TEST__.updateZoom(false);
    }, zoom);
    await page.keyboard.press("Control+f");
    await page.keyboard.type("sieve");
    await expectCurrentInView(page, "1 / 3");
    await page.keyboard.press("Enter");
    await expectCurrentInView(page, "2 / 3");
    await page.click("#search-next");
    await expectCurrentInView(page, "3 / 3");
    await page.click("#search-next");
    await expectCurrentInView(page, "1 / 3");
    await page.click("#search-prev");
    await expectCurrentInView(page, "3 / 3");
    expect(pageProblems).toEqual([]);
  });
}

test("Replace moves on to the next match and brings it into view", async ({ page, pageProblems }) => {
  await openDocument(page, await longDocument(), PAGES);
  await page.keyboard.press("Control+h");
  await page.fill("#search-input", "sieve");
  await expectCurrentInView(page, "1 / 3");
  await page.fill("#replace-input", "filter");
  await page.click("#replace-current");
  await expectCurrentInView(page, "1 / 2");
  expect(pageProblems).toEqual([]);
});
