// The thumbnail pane and the page operations in the page: deleting,
// reordering with real mouse drags, rotating, adding blank pages and
// lazy thumbnails of long documents.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, waitForPages } from "./open-helpers.mjs";
import {
  deleteWithButton,
  dragThumbnail,
  hoverPane,
  pageBoxOriginals,
  pageMenu,
  sheetsPath,
  thumbnail,
  thumbnails,
  waitForThumbnails,
} from "./pages-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

async function openSheets(page, count = 5) {
  await openEditor(page);
  await chooseFiles(page, [await sheetsPath(count)]);
  await waitForPages(page, count);
  await waitForThumbnails(page, count);
}

// Counts the undo snapshots page operations take: `__snapshots` reads how
// far the undo stack has grown since this call.
async function countSnapshots(page) {
  await page.evaluate(async () => {
    const { undoStacks } = await import("/js/history/undo-state.js");
    const start = undoStacks.undoDepth;
    Object.defineProperty(window, "__snapshots", { get: () => undoStacks.undoDepth - start, configurable: true });
  });
}

test("selecting pages 2 and 4 of 5 and deleting them leaves 1, 3, 5 numbered 1 to 3", async ({
  page,
  pageProblems,
}) => {
  await openSheets(page);
  await countSnapshots(page);
  await page.evaluate(() => {
    window.annotations.set(2, [{ id: "gone", text: "on page 2" }]);
    window.ocrTextBlocks.set(2, [{ text: "kept" }]);
  });
  await hoverPane(page);
  await thumbnail(page, 2).click();
  await thumbnail(page, 4).click({ modifiers: ["Control"] });
  expect((await thumbnails(page)).map((item) => item.selected)).toEqual([false, true, false, true, false]);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.lastFocusArea)).toBe("preview");

  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.deleteSelectedPreviewPages())).toBe(2);
  const items = await thumbnails(page);
  expect(items.map((item) => [item.num, item.label, item.original])).toEqual([
    [1, "1", 1],
    [2, "2", 3],
    [3, "3", 5],
  ]);
  expect(items.map((item) => item.selected)).toEqual([false, true, false]);
  expect(await pageBoxOriginals(page)).toEqual([1, 3, 5]);
  expect(
    await page.evaluate(() => [...document.querySelectorAll("#pdf-container .page")].map((box) => box.dataset.pageNum)),
  ).toEqual(["1", "2", "3"]);
  expect(
    await page.evaluate(() => [window.annotations.has(2), window.ocrTextBlocks.has(2), window.__snapshots]),
  ).toEqual([false, true, 2]);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(true);
  await expect(page.locator("#preview-pane")).toHaveClass(/hover-open/);
  expect(pageProblems).toEqual([]);
});

test("Shift selects a range, Ctrl toggles, and a press in the page area clears the selection", async ({
  page,
  pageProblems,
}) => {
  await openSheets(page);
  await hoverPane(page);
  const selected = async () => (await thumbnails(page)).filter((item) => item.selected).map((item) => item.num);
  await thumbnail(page, 4).click();
  await thumbnail(page, 2).click({ modifiers: ["Shift"] });
  expect(await selected()).toEqual([2, 3, 4]);
  await thumbnail(page, 3).click({ modifiers: ["Control"] });
  expect(await selected()).toEqual([2, 4]);
  await thumbnail(page, 5).click({ modifiers: ["Shift", "Control"] });
  expect(await selected()).toEqual([2, 4, 5]);
  await page.mouse.move(700, 400);
  await page.mouse.down();
  await page.mouse.up();
  expect(await selected()).toEqual([]);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.lastFocusArea)).toBe("canvas");
  await expect(page.locator("#preview-pane")).not.toHaveClass(/hover-open/);
  expect(pageProblems).toEqual([]);
});

test("the thumbnails-built promise resolves for the loaded document once its pane exists, and gives up after its bound", async ({
  page,
}) => {
  await openSheets(page, 3);
  const answers = await page.evaluate(async () => {
    const { whenThumbnailsBuilt } = await import("/js/pages/pane-build.js");
    const { getCurrentPdf } = await import("/js/state/loaded-state.js");
    const started = performance.now();
    const neverBuilt = await whenThumbnailsBuilt({ numPages: 1 }, { timeoutMs: 200 });
    return {
      loaded: await whenThumbnailsBuilt(getCurrentPdf(), { timeoutMs: 200 }),
      neverBuilt,
      waited: performance.now() - started,
      none: await whenThumbnailsBuilt(null),
    };
  });
  expect(answers).toMatchObject({ loaded: true, neverBuilt: false, none: false });
  expect(answers.waited).toBeGreaterThanOrEqual(190);
});

test("the × button deletes its page; the last page asks before the document closes", async ({ page, pageProblems }) => {
  const dialogs = [];
  let answer = false;
  page.on("dialog", async (dialog) => {
    dialogs.push(dialog.message());
    await (answer ? dialog.accept() : dialog.dismiss());
  });
  await openSheets(page, 2);
  await deleteWithButton(page, 1);
  expect((await thumbnails(page)).map((item) => [item.label, item.original])).toEqual([["1", 2]]);
  expect(dialogs).toEqual([]);

  await deleteWithButton(page, 1);
  expect(dialogs).toHaveLength(1);
  expect(dialogs[0]).toContain("last page");
  expect(await pageBoxOriginals(page)).toEqual([2]);

  answer = true;
  await deleteWithButton(page, 1);
  await expect(page.locator("#dropzone")).toBeVisible();
  expect(await page.evaluate(() => [window.previewItems.length, document.querySelectorAll(".page").length])).toEqual([
    0, 0,
  ]);
  expect(pageProblems).toEqual([]);
});

test("dragging page 4 above page 1 puts it first; previewItems and the page boxes follow", async ({
  page,
  pageProblems,
}) => {
  await openSheets(page);
  await dragThumbnail(page, 4, 1);
  const items = await thumbnails(page);
  expect(items.map((item) => item.original)).toEqual([4, 1, 2, 3, 5]);
  expect(items.map((item) => item.label)).toEqual(["1", "2", "3", "4", "5"]);
  expect(await pageBoxOriginals(page)).toEqual([4, 1, 2, 3, 5]);
  expect(await page.evaluate(() => document.querySelector("#pdf-container .page").textContent)).toContain(
    "Sheet page 4 of 5",
  );
  await expect(page.locator("#preview-pane .insertion-indicator")).toBeHidden();
  await expect(page.locator("#preview-pane .preview-item.dragging")).toHaveCount(0);

  await dragThumbnail(page, 1, "end");
  expect((await thumbnails(page)).map((item) => item.original)).toEqual([1, 2, 3, 5, 4]);
  expect(pageProblems).toEqual([]);
});

test("Rotate turns the current page's box and its thumbnail; Rotate All turns every page", async ({
  page,
  pageProblems,
}) => {
  await openSheets(page, 3);
  const shape = () =>
    page.evaluate(() =>
      [...document.querySelectorAll("#pdf-container .page")].map((box) => {
        const thumb = document.querySelector(
          `#preview-pane .preview-item[data-original-page="${box.dataset.originalPage}"] canvas`,
        );
        return [
          Math.round(parseFloat(box.style.width)),
          Math.round(parseFloat(box.style.height)),
          thumb.width > thumb.height,
          box.querySelector(".textLayer").dataset.mainRotation,
        ];
      }),
    );
  // Letter at 4/3: 816 x 1056 CSS px.
  await page.waitForFunction(
    () => document.querySelector('#preview-pane .preview-item[data-page-num="3"] canvas').width === 123,
  );
  await hoverPane(page);
  await thumbnail(page, 2).click();
  await pageMenu(page, "rotate-mode");
  await page.evaluate(() => window.__QUILLSPAN_TEST__.whenPageRotationsIdle());
  expect(await shape()).toEqual([
    [816, 1056, false, "0"],
    [1056, 816, true, "90"],
    [816, 1056, false, "0"],
  ]);
  expect(await page.evaluate(() => [...window.pageRotations])).toEqual([[2, 90]]);

  await pageMenu(page, "rotate-all-mode");
  await page.evaluate(() => window.__QUILLSPAN_TEST__.whenPageRotationsIdle());
  expect(await shape()).toEqual([
    [1056, 816, true, "90"],
    [816, 1056, false, "180"],
    [1056, 816, true, "90"],
  ]);
  expect(await page.evaluate(() => [...window.pageRotations].sort())).toEqual([
    [1, 90],
    [2, 180],
    [3, 90],
  ]);
  await expect(page.locator("#loading-overlay")).toBeHidden();
  expect(pageProblems).toEqual([]);
});
