// Edited spans through the export: the span's words are removed from the
// document's content by the text-rewrite worker, the other lines stay; the
// same words on a page deleted in the editor still count as the first
// occurrence, so the removal hits the edited span's own copy.
import { test, expect } from "./support/fixtures.mjs";
import { arrangePages, downloadExport, openDocument, pageTexts } from "./export-helpers.mjs";
import { SECOND_PAGE, SIGNED, writePiiFixture } from "./pii-helpers.mjs";

const flat = (text) => text.replace(/\s+/g, " ").trim();
const EXPECTED_LOG = /\[PDF-ENGINE-REPORT\]|Setting up fake worker/;

// Marks the text-layer span of original page `pageNum` whose text is `text`
// as edited, with its edited-span record, as Edit Text does.
async function markEdited(page, pageNum, text) {
  const marked = await page.evaluate(
    ([num, words]) => {
      const spans = [
        ...document.querySelectorAll(`#pdf-container .page[data-original-page="${num}"] .textLayer [data-span-id]`),
      ];
      const span = spans.find((node) => node.textContent === words);
      if (!span) return false;
      span.setAttribute("data-edited", "true");
      window.whitedOutSpans.set(num, [{ id: span.dataset.spanId, text: words, rect: [0, 0, 10, 10] }]);
      return true;
    },
    [pageNum, text],
  );
  expect(marked, text).toBe(true);
}

test("an edited span is removed at export and the rest of the page stays", async ({ page, pageProblems }) => {
  await openDocument(page, await writePiiFixture(), 2);
  await markEdited(page, 1, "Account 2024 was opened.");
  const list = await page.evaluate(() => window.__QUILLSPAN_TEST__.processEditedSpans(window.currentPdf));
  expect(
    list.map(({ text, occurrence, totalOccurrences, pageNum }) => ({ text, occurrence, totalOccurrences, pageNum })),
  ).toEqual([{ text: "Account 2024 was opened.", occurrence: 1, totalOccurrences: 1, pageNum: 1 }]);
  const { path } = await downloadExport(page);
  const [first, second] = pageTexts(path, 2).map(flat);
  expect(first).not.toContain("Account 2024");
  expect(first).toContain("Signed Zed Quorum.");
  expect(first).toContain("Contact jane.roe@example.com today.");
  expect(second).toBe(SECOND_PAGE.join(" "));
  expect(pageProblems.filter((line) => !EXPECTED_LOG.test(line))).toEqual([]);
});

test("an edited span after a deleted page with the same words is its second occurrence", async ({ page }) => {
  await openDocument(page, await writePiiFixture(), 2);
  await arrangePages(page, [2]);
  await markEdited(page, 2, SIGNED);
  const list = await page.evaluate(() => window.__QUILLSPAN_TEST__.processEditedSpans(window.currentPdf));
  expect(list.map(({ occurrence, totalOccurrences }) => [occurrence, totalOccurrences])).toEqual([[2, 2]]);
  const { path } = await downloadExport(page);
  expect(flat(pageTexts(path, 1)[0])).toBe(SECOND_PAGE[0]);
});
