// Undo and redo in the page: the 50-step limit, pages brought back in
// place with their elements, a second undo ignored while the first runs,
// late image loads dropped, and redo emptied by a new change.
import { readFileSync } from "node:fs";
import { test, expect } from "./support/fixtures.mjs";
import { fixture } from "./open-helpers.mjs";
import { deleteWithButton } from "./pages-helpers.mjs";
import {
  addBlackBox,
  addImage,
  nodesOn,
  openThreePages,
  openThreePagesWithoutShapeBuilder,
  recordsOn,
  registerStandInBuilders,
  shownPages,
  step,
} from "./undo-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const GREEN_PNG = `data:image/png;base64,${readFileSync(fixture("green-200x100.png")).toString("base64")}`;
const IMAGE_DELAY_MS = 400;

test.beforeEach(async ({ page }) => {
  await openThreePages(page);
  await registerStandInBuilders(page, { imageDelayMs: IMAGE_DELAY_MS });
});

// Deletes the page shown at visible position `visible` through its
// thumbnail's delete button, as a user does.
async function deletePage(page, visible) {
  await expect(page.locator("#preview-pane .preview-item")).toHaveCount(3, { timeout: 30_000 });
  await deleteWithButton(page, visible);
  await expect(page.locator("#pdf-container .page")).toHaveCount(2);
}

// The thumbnails in view order: [original, visible number, label].
function thumbnailOrder(page) {
  return page.evaluate(() =>
    window.previewItems.map((item) => [
      Number(item.dataset.originalPage),
      Number(item.dataset.pageNum),
      item.querySelector(".preview-page-number").textContent,
    ]),
  );
}

test("51 changes leave 50 undo steps; the first change stays", async ({ page, pageProblems }) => {
  const ids = [];
  for (let change = 0; change < 51; change++) ids.push(await addBlackBox(page, 1, { x: change, y: change }));
  await expect(page.locator("#undo-btn")).toBeEnabled();
  await expect(page.locator("#redo-btn")).toBeDisabled();
  await page.click("#undo-btn");
  await expect(page.locator("#redo-btn")).toBeEnabled();
  let undone = 1;
  while (await step(page)) undone += 1;
  expect(undone).toBe(50);
  await expect(page.locator("#undo-btn")).toBeDisabled();
  expect((await recordsOn(page, "blackBoxes", 1)).map((record) => record.id)).toEqual([ids[0]]);
  expect((await nodesOn(page, "black-box", 1)).map((node) => node.id)).toEqual([ids[0]]);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(false);
  expect(await step(page, "redo")).toBe(true);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(true);
  expect(pageProblems).toEqual([]);
});

test("undo after deleting page 2 brings it back in place with its elements, not its comments", async ({
  page,
  pageProblems,
}) => {
  const box = await addBlackBox(page, 2, { x: 100, y: 120 });
  const image = await addImage(page, 2, GREEN_PNG);
  await page.evaluate(() => window.comments.set(2, [{ id: "c1", x: 5, y: 5, author: "A", text: "note" }]));
  await expect(page.locator(`[data-element-id="${image}"]`)).toHaveCount(1);
  const text = await page.evaluate(
    () => document.querySelector('.page[data-original-page="2"] .textLayer').textContent,
  );
  await deletePage(page, 2);
  expect(await shownPages(page)).toEqual([1, 3]);

  expect(await step(page)).toBe(true);
  expect(await shownPages(page)).toEqual([1, 2, 3]);
  expect(await thumbnailOrder(page)).toEqual([
    [1, 1, "1"],
    [2, 2, "2"],
    [3, 3, "3"],
  ]);
  expect(
    await page.evaluate(() => [...document.querySelectorAll("#pdf-container .page")].map((box) => box.dataset.pageNum)),
  ).toEqual(["1", "2", "3"]);
  const restored = page.locator('#pdf-container .page[data-original-page="2"]');
  await expect(restored.locator(".textLayer")).toHaveText(text);
  await expect(restored.locator(".textLayer")).toHaveAttribute("data-ready", "true");
  expect(await nodesOn(page, "black-box", 2)).toEqual([{ id: box, left: 100, top: 120 }]);
  await expect(restored.locator(`.pdf-image[data-element-id="${image}"]`)).toHaveCount(1);
  expect(await recordsOn(page, "comments", 2)).toEqual([]);
  // The restored page is drawn: its canvas holds dark text pixels.
  const inked = await restored.evaluate((node) => {
    const canvas = node.querySelector("canvas");
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] < 100 && pixels[i + 3] > 0) return true;
    return false;
  });
  expect(inked).toBe(true);

  expect(await step(page, "redo")).toBe(true);
  expect(await shownPages(page)).toEqual([1, 3]);
  expect(await thumbnailOrder(page)).toEqual([
    [1, 1, "1"],
    [3, 2, "2"],
  ]);
  expect(pageProblems).toEqual([]);
});

test("a second undo pressed while the first runs is ignored", async ({ page, pageProblems }) => {
  const kept = await addBlackBox(page, 1);
  await deletePage(page, 2);
  const answers = await page.evaluate(() => {
    const first = window.__QUILLSPAN_TEST__.undo();
    const second = window.__QUILLSPAN_TEST__.undo();
    return Promise.all([first, second]);
  });
  expect(answers).toEqual([true, false]);
  expect(await shownPages(page)).toEqual([1, 2, 3]);
  expect((await recordsOn(page, "blackBoxes", 1)).map((record) => record.id)).toEqual([kept]);
  // Pressed as keys, the same: only the page deletion is undone first.
  await deletePage(page, 2);
  await page.evaluate(() => {
    for (let n = 0; n < 2; n++) {
      document.body.dispatchEvent(
        new KeyboardEvent("keydown", { key: "z", ctrlKey: true, bubbles: true, cancelable: true }),
      );
    }
  });
  await expect.poll(() => shownPages(page)).toEqual([1, 2, 3]);
  await expect.poll(() => page.evaluate(() => window.__QUILLSPAN_TEST__.isUndoRedoInProgress)).toBe(false);
  expect((await recordsOn(page, "blackBoxes", 1)).map((record) => record.id)).toEqual([kept]);
  expect(pageProblems).toEqual([]);
});

test("an image that finishes loading after a later undo is dropped; redo shows it once", async ({
  page,
  pageProblems,
}) => {
  const image = await addImage(page, 1, GREEN_PNG);
  expect(await step(page)).toBe(true);
  await page.waitForTimeout(IMAGE_DELAY_MS * 2);
  await expect(page.locator(".pdf-image")).toHaveCount(0);
  expect(await recordsOn(page, "images", 1)).toEqual([]);
  expect(await step(page, "redo")).toBe(true);
  await expect(page.locator(`.pdf-image[data-element-id="${image}"]`)).toHaveCount(1);
  await page.waitForTimeout(IMAGE_DELAY_MS);
  await expect(page.locator(".pdf-image")).toHaveCount(1);
  expect(pageProblems).toEqual([]);
});

test("a redo after a new change does nothing", async ({ page, pageProblems }) => {
  await addBlackBox(page, 1);
  expect(await step(page)).toBe(true);
  const fresh = await addBlackBox(page, 3);
  expect(await step(page, "redo")).toBe(false);
  await expect(page.locator("#redo-btn")).toBeDisabled();
  expect(await recordsOn(page, "blackBoxes", 1)).toEqual([]);
  expect((await recordsOn(page, "blackBoxes", 3)).map((record) => record.id)).toEqual([fresh]);
  expect(pageProblems).toEqual([]);
});

test("records of a kind without a node builder fail the undo loudly, once every other node is back", async ({
  page,
  pageProblems,
}) => {
  // The shape tool's registration is left out: the shape's record has no builder.
  await openThreePagesWithoutShapeBuilder(page);
  const box = await addBlackBox(page, 1);
  await page.evaluate(() => {
    window.shapes.set(1, [{ id: "lone_shape", type: "rectangle", x: 10, y: 10, width: 40, height: 40 }]);
    window.saveUndoState();
    window.blackBoxes.get(1).push({ id: "later_box", x: 200, y: 200, width: 30, height: 30 });
    // Numbers the restore must put right after the failed rebuild.
    for (const pageBox of document.querySelectorAll("#pdf-container .page")) pageBox.dataset.pageNum = "9";
  });
  const outcome = await page.evaluate(() =>
    window.__QUILLSPAN_TEST__.undo().then(
      () => "restored",
      (error) => error.message,
    ),
  );
  expect(outcome).toBe('No node builder is registered for the records of "shapes".');
  expect((await nodesOn(page, "black-box", 1)).map((node) => node.id)).toEqual([box]);
  expect(
    await page.evaluate(() =>
      [...document.querySelectorAll("#pdf-container .page")].map((pageBox) => pageBox.dataset.pageNum),
    ),
  ).toEqual(["1", "2", "3"]);
  expect((await recordsOn(page, "shapes", 1)).map((record) => record.id)).toEqual(["lone_shape"]);
  await expect(page.locator("#redo-btn")).toBeEnabled();
  expect(pageProblems).toEqual([]);
});
