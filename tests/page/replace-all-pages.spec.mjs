// Replace All across many pages: each replacement redraws the highlights of
// its own page and of the current match's only, so the highlight marks made
// over the whole run grow with the matches, not with matches times pages;
// what it replaces, the text boxes, the undo steps and a later search stay
// as they were.
import { execFileSync } from "node:child_process";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";

test.describe.configure({ timeout: 120_000 });

// 14 pdflatex pages, "quillwort" once on each and twice on page 7.
const FIXTURE = join(dirname(fileURLToPath(import.meta.url)), "../fixtures/text-edit/word-on-pages.pdf");
const PAGES = 14;
const WORD = "quillwort";

function pdftotextCount(path, word) {
  const text = execFileSync("pdftotext", [path, "-"], { encoding: "utf8" }).toLowerCase();
  return text.split(word).length - 1;
}

test("Replace All over 14 pages makes highlight marks in proportion to the matches and one undo step per text box", async ({
  page,
  pageProblems,
}) => {
  const count = pdftotextCount(FIXTURE, WORD);
  expect(count).toBe(15);
  await openDocument(page, FIXTURE, PAGES);
  await page.keyboard.press("Control+h");
  await page.fill("#search-input", WORD);
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${count}`);
  await page.fill("#replace-input", "waterwort");
  // The spans the matches lie in (one text box each), and a count of the
  // highlight marks put into the text layers from here on.
  const boxesExpected = await page.evaluate(() => {
    window.__marksMade = 0;
    new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes)
          if (node.nodeType === Node.ELEMENT_NODE && node.classList.contains("highlight")) window.__marksMade += 1;
    }).observe(document.getElementById("pdf-container"), { childList: true, subtree: true });
    return new Set(
      window.searchResults.map((result) => `${result.pageNum}:${result.begin.divIdx}:${result.end.divIdx}`),
    ).size;
  });
  await page.click("#replace-all");
  await expect(page.locator("#search-input")).toHaveValue("", { timeout: 60_000 });

  // Redrawing every remaining match on every round made 15 + 14 + ... + 1
  // = 120 marks here; the pages of the round alone make about two a match.
  const marks = await page.evaluate(() => window.__marksMade);
  expect(marks).toBeGreaterThanOrEqual(count);
  expect(marks).toBeLessThanOrEqual(3 * count);
  await expect(page.locator(".highlight")).toHaveCount(0);

  await expect(page.locator(".annotation-text")).toHaveCount(boxesExpected);
  const texts = await page.evaluate(() => [...window.annotations.values()].flat().map((record) => record.text));
  expect(texts).toHaveLength(boxesExpected);
  expect(texts.join(" ").split("waterwort").length - 1).toBe(count);
  expect(texts.join(" ").toLowerCase()).not.toContain(WORD);
  const pagesEdited = await page.evaluate(() =>
    [...window.whitedOutSpans].filter(([, list]) => list.length > 0).map(([key]) => Number(key)),
  );
  expect(pagesEdited.sort((a, b) => a - b)).toEqual(Array.from({ length: PAGES }, (_, index) => index + 1));

  await page.fill("#search-input", WORD);
  await expect(page.locator("#search-results-count")).toHaveText("0 / 0");

  // One undo step per text box: each undo takes one box away, the last
  // brings every match back.
  for (let left = boxesExpected - 1; left >= 0; left -= 1) {
    await page.click("#undo-btn");
    await expect(page.locator(".annotation-text")).toHaveCount(left);
  }
  await page.fill("#search-input", "");
  await page.fill("#search-input", WORD);
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${count}`);
  // The colour sampling of many boxes reads the canvases back often; Chromium's hint about it is no fault.
  expect(pageProblems.filter((line) => !/Multiple readback operations using getImageData/.test(line))).toEqual([]);
});
