// Adding pages through the Add Pages dialog and thumbnails of long
// documents: a blank page takes a fresh original number (never one of a
// deleted page), turns between portrait and landscape, is written by the
// export, and a 200-page document renders only its first thumbnails at once.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, waitForPages } from "./open-helpers.mjs";
import { waitUntilQuiet } from "./support/quiet.mjs";
import { downloadExport, pageTexts, pdfinfoPages, qpdfCheck } from "./export-helpers.mjs";
import {
  deleteWithButton,
  hoverPane,
  longPath,
  pageBoxOriginals,
  pageMenu,
  sheetsPath,
  thumbnails,
  waitForThumbnails,
} from "./pages-helpers.mjs";

test.describe.configure({ timeout: 180_000 });

const A4_POINTS = "595.276 x 841.89";

async function openSheets(page, count) {
  await openEditor(page);
  await chooseFiles(page, [await sheetsPath(count)]);
  await waitForPages(page, count);
  await waitForThumbnails(page, count);
}

async function addBlankPageWithDialog(page) {
  await hoverPane(page);
  await page.locator("#preview-pane .add-page-button").scrollIntoViewIfNeeded();
  await page.click("#preview-pane .add-page-button");
  await expect(page.locator("#add-page-modal")).toBeVisible();
  await page.click("#add-blank-page-btn");
  await expect(page.locator("#add-page-modal")).toBeHidden();
  await expect(page.locator("#loading-overlay")).toBeHidden();
  // The inserted page becomes part of the loaded bytes in the background.
  await page.evaluate(() => window.__QUILLSPAN_TEST__.waitForPendingPageSave());
}

test("a blank page added after deleting page 2 of 5 is original 6, shown as page 5, and exported fifth", async ({
  page,
  pageProblems,
}) => {
  await openSheets(page, 5);
  await deleteWithButton(page, 2);
  await addBlankPageWithDialog(page);
  const items = await thumbnails(page);
  expect(items.map((item) => [item.label, item.original])).toEqual([
    ["1", 1],
    ["2", 3],
    ["3", 4],
    ["4", 5],
    ["5", 6],
  ]);
  expect(items[4].active).toBe(true);
  expect(await pageBoxOriginals(page)).toEqual([1, 3, 4, 5, 6]);
  expect(
    await page.evaluate(() => {
      const box = document.querySelector('#pdf-container .page[data-original-page="6"]');
      return [box.dataset.isBlank, box.dataset.pageNum, window.annotations.has(6), window.decryptedPdfData.length > 0];
    }),
  ).toEqual(["true", "5", true, true]);

  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  const pages = pdfinfoPages(path);
  expect(pages).toHaveLength(5);
  expect(pages[4].size).toBe("612 x 792");
  const texts = pageTexts(path, 5);
  expect(texts.slice(0, 4).map((text) => text.match(/Sheet page (\d)/)[1])).toEqual(["1", "3", "4", "5"]);
  expect(texts[4].trim()).toBe("");
  expect(pageProblems).toEqual([]);
});

test("after deleting the highest page and exporting, a new page never reuses its number", async ({
  page,
  pageProblems,
}) => {
  await openSheets(page, 3);
  await page.evaluate(() => window.ocrTextBlocks.set(3, [{ text: "left over from page 3" }]));
  await deleteWithButton(page, 3);
  // The export leaves the editor's document as it was.
  const { path } = await downloadExport(page);
  expect(pdfinfoPages(path)).toHaveLength(2);
  expect(await page.evaluate(() => window.addBlankPage())).toBe(4);
  await page.evaluate(() => window.__QUILLSPAN_TEST__.waitForPendingPageSave());
  await deleteWithButton(page, 3);
  expect(await page.evaluate(() => window.addBlankPage())).toBe(5);
  await page.evaluate(() => window.__QUILLSPAN_TEST__.waitForPendingPageSave());
  expect((await thumbnails(page)).map((item) => item.original)).toEqual([1, 2, 5]);
  // The loaded bytes keep original page i as their page i: the source pages, then the two inserted ones.
  expect(
    await page.evaluate(async () => (await window.PDFLib.PDFDocument.load(window.decryptedPdfData)).getPageCount()),
  ).toBe(5);
  expect(pageProblems).toEqual([]);
});

test("a blank page turns landscape and back to portrait", async ({ page, pageProblems }) => {
  await openEditor(page);
  await page.click("#blank-button");
  await waitForPages(page, 1);
  await waitForThumbnails(page, 1);
  await addBlankPageWithDialog(page);
  const shape = () =>
    page.evaluate(() => {
      const box = document.querySelector('#pdf-container .page[data-page-num="2"]');
      const thumb = document.querySelector('#preview-pane .preview-item[data-page-num="2"] canvas');
      return [
        Math.round(parseFloat(box.style.width)),
        Math.round(parseFloat(box.style.height)),
        thumb.width > thumb.height,
      ];
    });
  expect(await shape()).toEqual([794, 1123, false]);
  await pageMenu(page, "rotate-mode");
  await page.evaluate(() => window.__QUILLSPAN_TEST__.whenPageRotationsIdle());
  expect(await shape()).toEqual([1123, 794, true]);
  await pageMenu(page, "rotate-mode");
  await page.evaluate(() => window.__QUILLSPAN_TEST__.whenPageRotationsIdle());
  expect(await shape()).toEqual([794, 1123, false]);
  expect(await page.evaluate(() => [...window.pageRotations])).toEqual([[2, 180]]);
  const { path } = await downloadExport(page);
  expect(pdfinfoPages(path).map((entry) => [entry.size, entry.rotation])).toEqual([
    [A4_POINTS, 0],
    [A4_POINTS, 180],
  ]);
  expect(pageProblems).toEqual([]);
});

// Records every render of a canvas inside the thumbnail pane, by page number.
async function recordThumbnailRenders(page) {
  await page.evaluate(async () => {
    const probe = await window.PDFLib.PDFDocument.create();
    probe.addPage([10, 10]);
    const doc = await window.pdfjsLib.getDocument(window.createPdfJsDocumentOptions({ data: await probe.save() }))
      .promise;
    const prototype = Object.getPrototypeOf(await doc.getPage(1));
    const render = prototype.render;
    window.__thumbnailRenders = [];
    window.__thumbnailRendersUnderWay = 0;
    prototype.render = function recorded(params) {
      const thumbnail = params.canvas.closest?.("#preview-pane");
      if (thumbnail) window.__thumbnailRenders.push(this.pageNumber);
      const task = render.call(this, params);
      if (thumbnail) {
        window.__thumbnailRendersUnderWay += 1;
        const ended = () => (window.__thumbnailRendersUnderWay -= 1);
        task.promise.then(ended, ended);
      }
      return task;
    };
    await doc.destroy();
  });
}

test("a 200-page document renders its first 12 thumbnails at once and the others as the pane scrolls", async ({
  page,
  pageProblems,
}) => {
  await openEditor(page);
  await recordThumbnailRenders(page);
  await chooseFiles(page, [await longPath(200)]);
  await waitForPages(page, 200);
  await waitForThumbnails(page, 200);
  const rendered = () => page.evaluate(() => [...new Set(window.__thumbnailRenders)].sort((a, b) => a - b));
  await expect.poll(rendered).toHaveLength(12);
  // The page goes idle; nothing more renders while the pane stays where it is.
  await waitUntilQuiet(page, () =>
    page.evaluate(() => ({ renders: window.__thumbnailRenders.length, busy: window.__thumbnailRendersUnderWay > 0 })),
  );
  expect(await rendered()).toEqual(Array.from({ length: 12 }, (_, index) => index + 1));

  await page.evaluate(() => {
    const pane = document.getElementById("preview-pane");
    const item = document.querySelector('#preview-pane .preview-item[data-page-num="150"]');
    pane.scrollTop = item.offsetTop;
  });
  await expect.poll(rendered).toContain(150);
  const after = await rendered();
  expect(after.length).toBeLessThan(40);
  expect(after).not.toContain(100);
  const [renders, pages] = await page.evaluate(() => [
    window.__thumbnailRenders.length,
    new Set(window.__thumbnailRenders).size,
  ]);
  expect(renders, "no thumbnail renders twice").toBe(pages);
  expect(pageProblems).toEqual([]);
});
