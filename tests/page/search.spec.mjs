// Find and replace in the page: the count against pdftotext's, stepping
// around, the placeholders, Replace with undo, Replace All on a span that
// holds the word twice, highlights as text, the masks following the zoom,
// and the exports of a replaced and of a redacted match (pdftotext).
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { createRequire } from "node:module";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument, pageTexts } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";

const { PDFDocument, StandardFonts } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");

test.describe.configure({ timeout: 90_000 });

const FIXTURE = fixture("text-3-pages.pdf");
const WORD = "fox";

/** Occurrences of `word` in pdftotext's text of `path`, counted case-insensitively as substrings. */
function pdftotextCount(path, word) {
  const text = execFileSync("pdftotext", [path, "-"], { encoding: "utf8" }).toLowerCase();
  return text.split(word.toLowerCase()).length - 1;
}

async function find(page, query) {
  await page.fill("#search-input", query);
  await expect(page.locator("#search-results-count")).not.toHaveText("");
  return page.locator("#search-results-count").textContent();
}

function whitedOut(page) {
  return page.evaluate(() => Object.fromEntries([...window.whitedOutSpans].map(([key, list]) => [key, list])));
}

test("Ctrl+F counts a word as pdftotext does, steps around, and shows the placeholders", async ({
  page,
  pageProblems,
}) => {
  const count = pdftotextCount(FIXTURE, WORD);
  expect(count).toBe(3);
  await openDocument(page, FIXTURE, 3);
  await page.keyboard.press("Control+f");
  await expect(page.locator("#search-modal")).toBeVisible();
  await expect(page.locator("#search-input")).toBeFocused();
  await expect(page.locator("#search-input")).toHaveAttribute("placeholder", "Search in document...");
  await expect(page.locator("#replace-input")).toHaveAttribute("placeholder", "Replace with...");
  await page.keyboard.type(WORD.toUpperCase());
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${count}`);
  await page.click("#search-prev");
  await expect(page.locator("#search-results-count")).toHaveText(`${count} / ${count}`);
  await page.click("#search-next");
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${count}`);
  // The current match is highlighted, the others too, and the text layer's text is untouched.
  const marks = await page.evaluate(() =>
    [...document.querySelectorAll(".textLayer .highlight")].map((node) => [
      node.textContent,
      node.classList.contains("selected"),
      node.children.length,
    ]),
  );
  expect(marks).toEqual([
    ["fox", true, 0],
    ["fox", false, 0],
    ["fox", false, 0],
  ]);
  expect(await find(page, "no such word here")).toBe("0 / 0");
  await expect(page.locator("#search-prev")).toBeDisabled();
  await expect(page.locator(".textLayer .highlight")).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(page.locator("#search-modal")).toBeHidden();
  expect(
    await page.evaluate(() => [window.searchQuery, window.searchResults.length, window.currentSearchIndex]),
  ).toEqual(["", 0, -1]);
  // Cmd stands for Ctrl: Cmd+H opens the bar with the replace field focused.
  await page.keyboard.press("Meta+h");
  await expect(page.locator("#search-modal")).toBeVisible();
  await expect(page.locator("#replace-input")).toBeFocused();
  await expect(page.locator("#toggle-replace")).toHaveCSS("background-color", "rgb(226, 232, 240)");
  await page.click("#search-mode");
  await expect(page.locator("#search-modal")).toBeHidden();
  await expect(page.locator("#replace-bar")).toBeHidden();
  expect(pageProblems).toEqual([]);
});

test("document text reaches the highlights as text, never as markup", async ({ page, pageProblems }) => {
  await openDocument(page, FIXTURE, 3);
  // A span whose text looks like markup: a highlight inside it must keep it as text.
  await page.evaluate(() => {
    const span = document.querySelector('.page[data-page-num="1"] .textLayer [data-span-id]');
    span.textContent = "<img src=x onerror=window.__injected=1>fox";
  });
  await page.keyboard.press("Control+f");
  await page.keyboard.type("onerror");
  await expect(page.locator("#search-results-count")).toHaveText("1 / 1");
  expect(
    await page.evaluate(() => [document.querySelectorAll(".textLayer img").length, window.__injected ?? null]),
  ).toEqual([0, null]);
  expect(pageProblems).toEqual([]);
});

test("Ctrl+H replaces one match, a new search finds one fewer, and undo brings both back", async ({
  page,
  pageProblems,
}) => {
  const count = pdftotextCount(FIXTURE, WORD);
  await openDocument(page, FIXTURE, 3);
  await page.keyboard.press("Control+h");
  await expect(page.locator("#replace-bar")).toBeVisible();
  await expect(page.locator("#replace-input")).toBeFocused();
  await page.fill("#search-input", WORD);
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${count}`);
  await page.fill("#replace-input", "cat");
  await page.press("#replace-input", "Enter");
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${count - 1}`);

  const spans = await whitedOut(page);
  expect(Object.keys(spans)).toEqual(["1"]);
  expect(spans[1]).toHaveLength(1);
  expect(spans[1][0].text).toBe("The quick brown fox jumps over the lazy dog.");
  const boxes = await page.evaluate(() => window.annotations.get(1).map((record) => record.text));
  expect(boxes).toEqual(["The quick brown cat jumps over the lazy dog."]);
  await expect(page.locator('.page[data-page-num="1"] .edited-text-mask')).toHaveCount(1);

  await page.fill("#search-input", "");
  expect(await find(page, WORD)).toBe(`1 / ${count - 1}`);

  await page.click("#undo-btn");
  await expect(page.locator(".edited-text-mask")).toHaveCount(0);
  expect(Object.values(await whitedOut(page)).flat()).toEqual([]);
  await expect(page.locator(".annotation-text")).toHaveCount(0);
  await page.fill("#search-input", "");
  expect(await find(page, WORD)).toBe(`1 / ${count}`);
  expect(pageProblems).toEqual([]);
});

// One page whose single line holds the word twice, and a second line without it.
async function twiceInOneSpan() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const pdfPage = doc.addPage([612, 792]);
  pdfPage.drawText("red apple and red pear", { x: 72, y: 700, size: 18, font });
  pdfPage.drawText("nothing else here", { x: 72, y: 650, size: 18, font });
  const path = join(tmpdir(), `quillspan-search-twice-${process.pid}.pdf`);
  writeFileSync(path, await doc.save());
  return path;
}

test("Replace All on a span holding the word twice makes one text box with both replaced", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, await twiceInOneSpan(), 1);
  await page.keyboard.press("Control+h");
  await page.fill("#search-input", "red");
  await expect(page.locator("#search-results-count")).toHaveText("1 / 2");
  await page.fill("#replace-input", "green");
  await page.click("#replace-all");
  await expect(page.locator("#search-input")).toHaveValue("");
  await expect(page.locator(".annotation-text")).toHaveCount(1);
  expect(await page.evaluate(() => window.annotations.get(1).map((record) => record.text))).toEqual([
    "green apple and green pear",
  ]);
  const spans = await whitedOut(page);
  expect(spans[1].map((record) => record.text)).toEqual(["red apple and red pear"]);
  expect(pageProblems).toEqual([]);
});

test("at zoom 2 the masks are the edited spans' rectangles times 2", async ({ page, pageProblems }) => {
  await openDocument(page, FIXTURE, 3);
  await page.keyboard.press("Control+h");
  // The whole heading span of page 1 (its page 2 and 3 twins differ in the number).
  await page.fill("#search-input", "Three page 1 of 3");
  await expect(page.locator("#search-results-count")).toHaveText("1 / 1");
  await page.fill("#replace-input", "");
  await page.click("#replace-current");
  await expect(page.locator('.page[data-page-num="1"] .edited-text-mask')).toHaveCount(1);
  // An empty replacement of a whole span leaves no text box: the words are only deleted.
  await expect(page.locator(".annotation-text")).toHaveCount(0);
  const [record] = (await whitedOut(page))[1];
  await page.evaluate(() => {
    window.currentZoom = 2;
    window.__QUILLSPAN_TEST__.updateZoom(false);
  });
  await expect
    .poll(() =>
      page.evaluate(() => {
        const mask = document.querySelector('.page[data-page-num="1"] > .edited-text-masks > .edited-text-mask');
        return [mask.style.left, mask.style.top, mask.style.width, mask.style.height].map(parseFloat);
      }),
    )
    .toEqual(
      [
        record.rect[0] * 2,
        record.rect[1] * 2,
        (record.rect[2] - record.rect[0]) * 2,
        (record.rect[3] - record.rect[1]) * 2,
      ].map((value) => expect.closeTo(value, 3)),
    );
  // The mask still covers the span it masks.
  const cover = await page.evaluate(() => {
    const box = document.querySelector('.page[data-page-num="1"]');
    const span = box.querySelector('.textLayer [data-edited="true"]').getBoundingClientRect();
    const mask = box.querySelector(".edited-text-mask").getBoundingClientRect();
    return [mask.left - span.left, mask.top - span.top, mask.right - span.right, mask.bottom - span.bottom].map(
      (value) => Math.abs(value) < 2,
    );
  });
  expect(cover).toEqual([true, true, true, true]);
  expect(pageProblems).toEqual([]);
});

test("the export of a replaced match keeps the other matches and draws the replacement", async ({
  page,
  pageProblems,
}) => {
  const count = pdftotextCount(FIXTURE, WORD);
  await openDocument(page, FIXTURE, 3);
  await page.keyboard.press("Control+h");
  await page.fill("#search-input", WORD);
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${count}`);
  await page.click("#search-next");
  await page.fill("#replace-input", "cat");
  await page.click("#replace-current");
  await expect(page.locator("#search-results-count")).toHaveText(`2 / ${count - 1}`);
  const { path } = await downloadExport(page);
  expect(pdftotextCount(path, WORD)).toBe(count - 1);
  const texts = pageTexts(path, 3).map((text) => text.replace(/\s+/g, " "));
  expect(texts[1]).toContain("The quick brown cat jumps over the lazy dog.");
  expect(texts[1]).not.toContain(WORD);
  expect(texts[0]).toContain("The quick brown fox");
  expect(texts[2]).toContain("The quick brown fox");
  expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]|Setting up fake worker/.test(line))).toEqual([]);
});

test("Redact queues the current match and the export removes only that one", async ({ page, pageProblems }) => {
  const count = pdftotextCount(FIXTURE, WORD);
  await openDocument(page, FIXTURE, 3);
  await page.keyboard.press("Control+f");
  await page.keyboard.type(WORD);
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${count}`);
  await page.click("#search-redact");
  await expect
    .poll(() =>
      page.evaluate(() => window.__QUILLSPAN_TEST__.pendingPiiRedactions.map((item) => item.text.toLowerCase())),
    )
    .toEqual([WORD]);
  const { path } = await downloadExport(page);
  expect(pdftotextCount(path, WORD)).toBe(count - 1);
  const texts = pageTexts(path, 3);
  expect(texts[0].toLowerCase()).not.toContain(WORD);
  expect(texts[2].toLowerCase()).toContain(WORD);
  expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]|Setting up fake worker/.test(line))).toEqual([]);
});

test("a search made while pages are still being built is made again once they are all there", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, FIXTURE, 3);
  await page.keyboard.press("Control+f");
  // Page 3 not built yet: its box is out of the page area while the load runs.
  await page.evaluate(() => {
    window.__marramPagesLoading = true;
    window.__heldPage = document.querySelector('#pdf-container .page[data-page-num="3"]');
    window.__heldPage.remove();
  });
  await page.keyboard.type(WORD);
  await expect(page.locator("#search-results-count")).toHaveText("1 / 2");
  await page.evaluate(() => {
    document.getElementById("pdf-container").appendChild(window.__heldPage);
    window.__marramPagesLoading = false;
  });
  await expect(page.locator("#search-results-count")).toHaveText("1 / 3");
  expect(pageProblems).toEqual([]);
});

test("lines are joined by the engines' space, so a match across lines counts as the engine counts it", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, await twiceInOneSpan(), 1);
  const counts = await page.evaluate(async () => {
    const { documentTextModel } = await import("/js/pii/document-text.js");
    const model = await documentTextModel(window.currentPdf);
    return ["pear nothing", "pearnothing", "RED", "d p"].map((query) => [
      query,
      window.performSearch(query),
      model.occurrencesOf(query).length,
    ]);
  });
  expect(counts).toEqual([
    ["pear nothing", 1, 1],
    ["pearnothing", 0, 0],
    ["RED", 2, 2],
    ["d p", 1, 1],
  ]);
  // The match across the lines begins in the first line's span and ends in the second's.
  await page.evaluate(() => window.performSearch("pear nothing"));
  expect(await page.evaluate(() => [window.searchResults[0].begin, window.searchResults[0].end])).toEqual([
    { divIdx: 0, offset: 18 },
    { divIdx: 1, offset: 7 },
  ]);
  expect(pageProblems).toEqual([]);
});
