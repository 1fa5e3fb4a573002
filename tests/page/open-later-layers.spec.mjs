// Long documents: the text and form layers of the pages beyond the first
// ones are built after the loading overlay hides, near pages first, while
// the page boxes still count as loading; the find and the personal-data
// scan wait for them.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, longDocumentPath, waitForPages } from "./open-helpers.mjs";
import { scanFor } from "./pii-helpers.mjs";

const LONG_PAGES = 300;
const EAGER_PAGES = 6;
const LINES_PER_PAGE = 20;

test.describe.configure({ timeout: 180_000 });

// Records, when the overlay hides after a load, whether the boxes still
// count as loading and which text layers are ready, then scrolls the view
// to page `scrollTo` (when given) once the load has shown page 1; and the order in which text layers
// become ready.
function watchLoad(page, scrollTo = null) {
  return page.evaluate((target) => {
    const overlay = document.getElementById("loading-overlay");
    const container = document.getElementById("pdf-container");
    const pageOf = (node) => Number(node.closest(".page").dataset.pageNum);
    window.__readyOrder = [];
    window.__atHide = null;
    let shown = false;
    new MutationObserver(() => {
      if (overlay.style.display === "block") shown = true;
      if (!shown || overlay.style.display !== "none" || window.__atHide) return;
      window.__atHide = {
        loading: window.__marramPagesLoading,
        boxes: container.querySelectorAll(".page").length,
        ready: [...container.querySelectorAll('.textLayer[data-ready="true"]')].map(pageOf),
      };
      // After the frame in which the load shows page 1.
      if (target === null) return;
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          container.scrollTop = container.querySelector(`.page[data-page-num="${target}"]`).offsetTop;
        }),
      );
    }).observe(overlay, { attributes: true, attributeFilter: ["style"] });
    new MutationObserver((records) => {
      for (const record of records) {
        const layer = record.target;
        if (layer.classList.contains("textLayer") && layer.dataset.ready === "true") {
          window.__readyOrder.push(pageOf(layer));
        }
      }
    }).observe(container, { attributes: true, attributeFilter: ["data-ready"], subtree: true });
  }, scrollTo);
}

// Per page: the text of its spans in order, their left and top, and their marks.
function spansOfPages(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#pdf-container .page")].map((box) => {
      const spans = [...box.querySelectorAll(".textLayer [data-span-id]")];
      return {
        num: Number(box.dataset.pageNum),
        texts: spans.map((span) => span.textContent),
        places: spans.map((span) => `${span.style.left} ${span.style.top}`),
        ids: spans.map((span) => span.dataset.spanId),
        marks: spans.every(
          (span) => /^font_\d+$/.test(span.dataset.fontId ?? "") && /^rgb\(/.test(span.dataset.sourceColor ?? ""),
        ),
      };
    }),
  );
}

test.beforeEach(async ({ page }) => {
  await openEditor(page);
});

test("a 300-page document shows its first pages' layers at once, the others after the overlay, near ones first", async ({
  page,
  pageProblems,
}) => {
  // As the overlay hides, the view jumps to page 200.
  await watchLoad(page, 200);
  await chooseFiles(page, [await longDocumentPath()]);
  await waitForPages(page, LONG_PAGES);
  const atHide = await page.evaluate(() => window.__atHide);
  expect(atHide.boxes).toBe(LONG_PAGES);
  expect(atHide.loading).toBe(true);
  expect(atHide.ready.sort((a, b) => a - b)).toEqual(Array.from({ length: EAGER_PAGES }, (_, i) => i + 1));

  // Each later page once (the first ones may be built before they join the page area).
  const order = (await page.evaluate(() => window.__readyOrder)).filter((num) => num > EAGER_PAGES);
  expect([...order].sort((a, b) => a - b)).toEqual(
    Array.from({ length: LONG_PAGES - EAGER_PAGES }, (_, i) => i + EAGER_PAGES + 1),
  );
  expect(order.indexOf(200)).toBeLessThan(order.indexOf(100));

  // Every page holds its own text, laid out as the pages built at once.
  const pages = await spansOfPages(page);
  const first = pages[1];
  for (const { num, texts, places, marks } of pages) {
    const text = texts.join("");
    expect(text).toContain(`Page ${num}`);
    for (let row = 1; row <= LINES_PER_PAGE; row++) {
      expect(text).toContain(`Line ${row} of page ${num}: lorem ipsum dolor sit amet.`);
    }
    expect(places).toEqual(first.places);
    expect(marks).toBe(true);
  }
  const ids = pages.flatMap((entry) => entry.ids);
  expect(new Set(ids).size).toBe(ids.length);
  expect(pageProblems).toEqual([]);
});

test("a search typed as the overlay hides finds the matches of the last page", async ({ page, pageProblems }) => {
  await watchLoad(page);
  await chooseFiles(page, [await longDocumentPath()]);
  await page.waitForFunction(() => window.__atHide !== null, null, { timeout: 120_000 });
  await page.keyboard.press("Control+f");
  await page.fill("#search-input", `of page ${LONG_PAGES}:`);
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${LINES_PER_PAGE}`, { timeout: 60_000 });
  expect(pageProblems).toEqual([]);
});

test("a personal-data scan started as the overlay hides finds a term of the last page", async ({
  page,
  pageProblems,
}) => {
  await watchLoad(page);
  await chooseFiles(page, [await longDocumentPath()]);
  await page.waitForFunction(() => window.__atHide !== null, null, { timeout: 120_000 });
  await scanFor(page, { categories: [], custom: `Line ${LINES_PER_PAGE} of page ${LONG_PAGES}` });
  await expect(page.locator("#pii-redact-results .pii-redact-row-line")).toHaveText([`Custom · Page ${LONG_PAGES}`], {
    timeout: 60_000,
  });
  expect(pageProblems).toEqual([]);
});

test("a document opened while the layers of a long one are built gets none of them", async ({ page, pageProblems }) => {
  await watchLoad(page);
  await chooseFiles(page, [await longDocumentPath()]);
  await page.waitForFunction(() => window.__atHide !== null, null, { timeout: 120_000 });
  expect(await page.evaluate(() => window.__atHide.loading)).toBe(true);
  await chooseFiles(page, [fixture("text-3-pages.pdf")]);
  await waitForPages(page, 3);
  const pages = await spansOfPages(page);
  expect(pages.map((entry) => entry.num)).toEqual([1, 2, 3]);
  for (const entry of pages) expect(entry.texts.join("")).not.toContain("lorem ipsum");
  expect(await page.evaluate(() => document.querySelectorAll("#pdf-container .textLayer").length)).toBe(3);
  expect(pageProblems).toEqual([]);
});
