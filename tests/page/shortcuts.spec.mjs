// The element editor's keys in the page: typing in a text box is never
// taken for a shortcut, Ctrl+Z inside a field stays the field's own, and
// Ctrl+Shift+Z and Ctrl+Y redo.
import { test, expect } from "./support/fixtures.mjs";
import { addBlackBox, openThreePages, recordsOn, registerStandInBuilders, selectNode } from "./undo-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

// A text box made by the Text button: it starts in editing, all text selected.
async function addTextBox(page) {
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  const box = page.locator("textarea.annotation-text.editing");
  await expect(box).toBeFocused();
  return box.getAttribute("data-element-id");
}

test.beforeEach(async ({ page }) => {
  await openThreePages(page);
  await registerStandInBuilders(page);
});

test("T and Delete typed inside a text box edit its text and trigger no shortcut", async ({ page, pageProblems }) => {
  const id = await addTextBox(page);
  const box = page.locator(`textarea[data-element-id="${id}"]`);
  await page.keyboard.type("Tea");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("Delete");
  await expect(box).toHaveValue("Ta");
  expect((await recordsOn(page, "annotations", 1)).map((record) => record.text)).toEqual(["Ta"]);
  await expect(page.locator(".toolbar")).not.toHaveClass(/collapsed/);
  await expect(box).toHaveCount(1);
  await page.keyboard.press("Backspace");
  await expect(box).toHaveValue("a");
  expect(await recordsOn(page, "annotations", 1)).toHaveLength(1);
  expect(pageProblems).toEqual([]);
});

test("Ctrl+Z inside a text box is left to the text box", async ({ page, pageProblems }) => {
  const before = await addBlackBox(page, 1);
  const id = await addTextBox(page);
  await page.keyboard.press("Control+Z");
  // The editor's undo marks itself running before its first await: had the
  // key reached it, by the next frames it would be running or done (and the
  // Redo button enabled).
  const editorUndo = await page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const { getIsUndoRedoInProgress } = await import("/js/history/undo-redo.js");
    return { running: getIsUndoRedoInProgress(), redoable: !document.getElementById("redo-btn").disabled };
  });
  expect(editorUndo).toEqual({ running: false, redoable: false });
  expect((await recordsOn(page, "annotations", 1)).map((record) => record.id)).toEqual([id]);
  expect((await recordsOn(page, "blackBoxes", 1)).map((record) => record.id)).toEqual([before]);
  expect(pageProblems).toEqual([]);
});

test("Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo", async ({ page, pageProblems }) => {
  const first = await addBlackBox(page, 1, { x: 10 });
  const second = await addBlackBox(page, 1, { x: 90 });
  const ids = async () => (await recordsOn(page, "blackBoxes", 1)).map((record) => record.id);
  await page.keyboard.press("Control+Z");
  await expect.poll(ids).toEqual([first]);
  await page.keyboard.press("Control+Z");
  await expect.poll(ids).toEqual([]);
  await page.keyboard.press("Control+Shift+Z");
  await expect.poll(ids).toEqual([first]);
  await page.keyboard.press("Control+Y");
  await expect.poll(ids).toEqual([first, second]);
  await expect(page.locator(`[data-element-id="${second}"]`)).toHaveCount(1);
  expect(pageProblems).toEqual([]);
});

test("Delete with a selected box removes it; Delete with nothing selected does nothing", async ({
  page,
  pageProblems,
}) => {
  const id = await addBlackBox(page, 1);
  await page.keyboard.press("Delete");
  expect(await recordsOn(page, "blackBoxes", 1)).toHaveLength(1);
  await selectNode(page, id);
  await page.keyboard.press("Backspace");
  expect(await recordsOn(page, "blackBoxes", 1)).toEqual([]);
  await expect(page.locator(".black-box")).toHaveCount(0);
  await page.keyboard.press("Control+Z");
  await expect.poll(() => recordsOn(page, "blackBoxes", 1)).toHaveLength(1);
  await expect(page.locator(".black-box")).toHaveCount(1);
  expect(pageProblems).toEqual([]);
});
