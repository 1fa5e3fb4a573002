// The element editor's keys in the page: typing in a text box is never
// taken for a shortcut, Ctrl+Z inside a field stays the field's own, and
// Ctrl+Shift+Z and Ctrl+Y redo.
import { test, expect } from "./support/fixtures.mjs";
import { addBlackBox, openThreePages, recordsOn, registerStandInBuilders, selectNode } from "./undo-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

// A text box as the rebuild makes it, unless the text-box tool registered
// its own builder: a text area that writes what is typed into its record.
async function addTextBox(page) {
  return page.evaluate(async () => {
    const { getElementNodeBuilder, registerElementNodeBuilder } = await import("/js/elements/node-builders.js");
    if (!getElementNodeBuilder("annotations")) {
      registerElementNodeBuilder("annotations", (record, { pageBox, zoom }) => {
        const node = document.createElement("textarea");
        node.className = "annotation-text";
        node.dataset.elementId = record.id;
        node.value = record.text;
        Object.assign(node.style, { position: "absolute", left: `${record.x * zoom}px`, top: `${record.y * zoom}px` });
        node.addEventListener("input", () => {
          record.text = node.value;
        });
        record.textarea = node;
        pageBox.appendChild(node);
        return node;
      });
    }
    window.saveUndoState();
    const id = window.generateId();
    window.annotations.get(1).push({ id, x: 60, y: 80, text: "Your text here", fontSize: 16, width: 200, height: 24 });
    window.rerenderAnnotations();
    return id;
  });
}

test.beforeEach(async ({ page }) => {
  await openThreePages(page);
  await registerStandInBuilders(page);
});

test("T and Delete typed inside a text box edit its text and trigger no shortcut", async ({ page, pageProblems }) => {
  const id = await addTextBox(page);
  const box = page.locator(`textarea[data-element-id="${id}"]`);
  await selectNode(page, id);
  await box.focus();
  await page.keyboard.press("End");
  await page.keyboard.type("T");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("Delete");
  await expect(box).toHaveValue("Your text herT");
  expect((await recordsOn(page, "annotations", 1)).map((record) => record.text)).toEqual(["Your text herT"]);
  await expect(page.locator(".toolbar")).not.toHaveClass(/collapsed/);
  await expect(box).toHaveCount(1);
  await page.keyboard.press("Backspace");
  await expect(box).toHaveValue("Your text heT");
  expect(pageProblems).toEqual([]);
});

test("Ctrl+Z inside a text box is left to the text box", async ({ page, pageProblems }) => {
  const before = await addBlackBox(page, 1);
  const id = await addTextBox(page);
  await page.locator(`textarea[data-element-id="${id}"]`).focus();
  await page.keyboard.press("Control+Z");
  await page.waitForTimeout(300);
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

test("Delete with a selected box removes it; Delete with nothing selected does nothing",
  async ({ page, pageProblems }) => {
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
