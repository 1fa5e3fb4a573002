// The element clipboard in the page: copy and paste by keyboard and by the
// context menu, the 20 px offset on the source page, the same place on
// another page, duplicate leaving the clipboard alone, and deletion.
import { test, expect } from "./support/fixtures.mjs";
import {
  addBlackBox,
  nodesOn,
  openThreePages,
  openThreePagesWithoutShapeBuilder,
  recordsOn,
  registerStandInBuilders,
  selectNode,
} from "./undo-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

test.beforeEach(async ({ page }) => {
  await openThreePages(page);
  await registerStandInBuilders(page);
});

test("pasting three times puts each copy 20 px from the source", async ({ page, pageProblems }) => {
  const source = await addBlackBox(page, 1, { x: 50, y: 60 });
  await selectNode(page, source);
  await page.keyboard.press("Control+C");
  for (let n = 0; n < 3; n++) await page.keyboard.press("Control+V");
  const records = await recordsOn(page, "blackBoxes", 1);
  expect(records).toHaveLength(4);
  const copies = records.filter((record) => record.id !== source);
  expect(copies.map((record) => [record.x, record.y])).toEqual([
    [70, 80],
    [70, 80],
    [70, 80],
  ]);
  expect(new Set(copies.map((record) => record.id)).size).toBe(3);
  for (const record of copies) expect(record.id).toMatch(/^blackBox-\d+(-\d+)?$/);
  const nodes = await nodesOn(page, "black-box", 1);
  expect(nodes.filter((node) => node.id !== source).map((node) => [node.left, node.top])).toEqual([
    [70, 80],
    [70, 80],
    [70, 80],
  ]);
  expect(pageProblems).toEqual([]);
});

test("a box copied on page 1 keeps its place on page 3", async ({ page, pageProblems }) => {
  const source = await addBlackBox(page, 1, { x: 40, y: 45 });
  await selectNode(page, source);
  await page.keyboard.press("Control+C");
  await page.evaluate(() => document.querySelector('.page[data-original-page="3"]').scrollIntoView());
  await expect
    .poll(() => page.evaluate(() => window.__QUILLSPAN_TEST__.getMostVisiblePage()?.dataset.originalPage))
    .toBe("3");
  await page.keyboard.press("Control+V");
  const pasted = await recordsOn(page, "blackBoxes", 3);
  expect(pasted.map((record) => [record.x, record.y])).toEqual([[40, 45]]);
  expect(await recordsOn(page, "blackBoxes", 1)).toHaveLength(1);
  expect(pageProblems).toEqual([]);
});

test("Ctrl+D duplicates and Ctrl+V still pastes what was copied before", async ({ page, pageProblems }) => {
  const first = await addBlackBox(page, 1, { x: 10, y: 10, width: 20 });
  const second = await addBlackBox(page, 1, { x: 200, y: 200, width: 90 });
  await selectNode(page, first);
  await page.keyboard.press("Control+C");
  await selectNode(page, second);
  await page.keyboard.press("Control+D");
  await page.keyboard.press("Control+V");
  const records = await recordsOn(page, "blackBoxes", 1);
  const copies = records.filter((record) => ![first, second].includes(record.id));
  expect(copies.map((record) => [record.x, record.y, record.width])).toEqual([
    [220, 220, 90],
    [30, 30, 20],
  ]);
  expect(pageProblems).toEqual([]);
});

test("the context menu copies, pastes onto the clicked page and deletes", async ({ page, pageProblems }) => {
  const source = await addBlackBox(page, 1, { x: 50, y: 60 });
  const box = page.locator(`[data-element-id="${source}"]`);
  await box.click({ button: "right" });
  const menu = page.locator("#element-context-menu");
  await expect(menu).toHaveClass(/visible/);
  await expect(page.locator("#context-paste")).toHaveClass(/disabled/);
  await page.click("#context-copy");
  await expect(menu).not.toHaveClass(/visible/);

  await box.click({ button: "right" });
  await expect(page.locator("#context-paste")).not.toHaveClass(/disabled/);
  await page.click("#context-paste");
  expect((await recordsOn(page, "blackBoxes", 1)).map((record) => [record.x, record.y])).toEqual([
    [50, 60],
    [70, 80],
  ]);

  await box.click({ button: "right" });
  await page.keyboard.press("Escape");
  await expect(menu).not.toHaveClass(/visible/);
  await box.click({ button: "right" });
  await page.click("#context-delete");
  expect((await recordsOn(page, "blackBoxes", 1)).map((record) => record.id)).not.toContain(source);
  await expect(box).toHaveCount(0);
  expect(pageProblems).toEqual([]);
});

test("the menu stays inside the window near its bottom right corner", async ({ page, pageProblems }) => {
  const source = await addBlackBox(page, 1);
  await selectNode(page, source);
  await page.evaluate((id) => {
    const node = document.querySelector(`[data-element-id="${id}"]`);
    node.dispatchEvent(
      new MouseEvent("contextmenu", {
        bubbles: true,
        cancelable: true,
        clientX: window.innerWidth - 5,
        clientY: window.innerHeight - 5,
      }),
    );
  }, source);
  const box = await page.locator("#element-context-menu").boundingBox();
  const viewport = page.viewportSize();
  expect(box.x + box.width).toBeCloseTo(viewport.width - 10, 0);
  expect(box.y + box.height).toBeCloseTo(viewport.height - 10, 0);
  expect(pageProblems).toEqual([]);
});

test("Delete removes the selected element's record; Ctrl+C with page text selected copies no element", async ({
  page,
  pageProblems,
}) => {
  const source = await addBlackBox(page, 2);
  await selectNode(page, source);
  await page.evaluate(() => {
    const span = document.querySelector('.page[data-original-page="1"] .textLayer span');
    window.getSelection().selectAllChildren(span);
  });
  await page.keyboard.press("Control+C");
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.elementClipboard)).toBeNull();
  await page.keyboard.press("Delete");
  expect(await recordsOn(page, "blackBoxes", 2)).toEqual([]);
  await expect(page.locator(`[data-element-id="${source}"]`)).toHaveCount(0);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(true);
  expect(pageProblems).toEqual([]);
});

// A kind whose tool registered no node builder: the paste throws, naming
// it, and changes nothing. Markup, outside the node rule, is deleted
// through the delete path its tool registers (page first, then id).
test("pasting a kind without a node builder throws and changes nothing; markup is deleted through its tool's path", async ({
  page,
  pageProblems,
}) => {
  await openThreePagesWithoutShapeBuilder(page);
  const outcome = await page.evaluate(() => {
    const pageBox = document.querySelector('.page[data-original-page="1"]');
    const add = (className, id) => {
      const node = Object.assign(document.createElement("div"), { className });
      node.dataset.elementId = id;
      pageBox.appendChild(node);
      return node;
    };
    window.shapes.set(1, [{ id: "shape_1", type: "rectangle", x: 10, y: 10, width: 40, height: 40 }]);
    window.highlights.set(1, [
      { id: "mark_1", type: "highlight", rects: [{ x: 5, y: 5, width: 30, height: 10 }], text: "" },
    ]);
    const shape = add("pdf-shape draggable-element", "shape_1");
    const mark = add("text-highlight", "mark_1");
    const attempt = (action) => {
      try {
        action();
        return "done";
      } catch (error) {
        return error.message;
      }
    };
    window.selectElement(shape);
    const copied = window.__QUILLSPAN_TEST__.copySelectedElement();
    const pasted = attempt(() => window.__QUILLSPAN_TEST__.pasteElement({ targetPage: pageBox }));
    window.selectElement(mark);
    const deleted = attempt(() => window.__QUILLSPAN_TEST__.deleteSelectedElement());
    return {
      copied,
      pasted,
      deleted,
      undo: document.getElementById("undo-btn").disabled,
      shapes: window.shapes.get(1).length,
      marks: window.highlights.get(1)?.length ?? 0,
      markShown: mark.isConnected,
    };
  });
  expect(outcome).toEqual({
    copied: true,
    pasted: 'No node builder is registered for "shapes".',
    deleted: "done",
    undo: false,
    shapes: 1,
    marks: 0,
    markShown: false,
  });
  expect(pageProblems).toEqual([]);
});
