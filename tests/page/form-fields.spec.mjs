// The form-field tool in Chromium, with qpdf and mutool judging the saved
// files: radio options added with + form one group of three widgets 24.75
// pt apart; a dropdown keeps the options typed in its editor and drops the
// blank one; labels and options are set as text; the picker's placement;
// fields drawn in box-drawing mode after a load; undo rebuilds the nodes.
import { test, expect } from "./support/fixtures.mjs";
import { arrangePages, downloadExport, openDocument, qpdfCheck, run } from "./export-helpers.mjs";
import { chooseFiles, fixture, waitForPages } from "./open-helpers.mjs";
import { step } from "./undo-helpers.mjs";
import { mutoolStringArray } from "../node/forms/support.mjs";

test.describe.configure({ timeout: 90_000 });

const ONE_PAGE = fixture("form-text-field.pdf");
const FIELD_OPTION = (type) => `#form-field-picker .form-field-option[data-type="${type}"]`;
const POINTS_PER_PX = 0.75;

async function pickField(page, type) {
  await page.click("#insert-dropdown-btn");
  await page.click("#box-mode");
  await expect(page.locator("#form-field-picker")).toBeVisible();
  await page.click(FIELD_OPTION(type));
  await expect(page.locator("#form-field-picker")).toBeHidden();
}

const records = (page) =>
  page.evaluate(() => {
    const all = [...window.inputBoxes.values()].flat();
    return all.map(({ id, x, y, width, height, type, group, label, options }) => ({
      id,
      x,
      y,
      width,
      height,
      type,
      group,
      label,
      options,
    }));
  });

/** The qpdf acroform entries of the file at `path` whose field type is `/Btn` or `/Ch`, with their widget rectangles. */
function formWidgets(path) {
  const json = JSON.parse(run("qpdf", ["--json=2", "--json-key=acroform", path]));
  return json.acroform.fields.map((field) => {
    const shown = run("mutool", ["show", path, field.object.split(" ")[0]]);
    const rect = /\/Rect\s*\[\s*([-\d.\s]+)\]/.exec(shown)[1].trim().split(/\s+/).map(Number);
    return { ...field, rect };
  });
}

test("a radio field with two options added by + is one group of three widgets 24.75 pt apart", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, ONE_PAGE, 1);
  await arrangePages(page, [1]);
  await pickField(page, "radio");
  const first = page.locator(".box-preview").last();
  await expect(first.locator(".form-field-label")).toHaveText("Option");
  await expect(first).toHaveAttribute("title", "Double-click to edit label");
  await expect(first.locator(".add-option-btn")).toHaveAttribute("title", "Add another radio");
  // The label's line is the box's height, also after a zoom.
  const lineAndHeight = () =>
    first.evaluate((node) => [node.querySelector(".form-field-label").style.lineHeight, `${node.clientHeight}px`]);
  const [line, height] = await lineAndHeight();
  expect(line).toBe(height);
  const zoomTo = (zoom) =>
    page.evaluate((value) => {
      window.currentZoom = value;
      window.__QUILLSPAN_TEST__.updateZoom(false);
    }, zoom);
  const startZoom = await page.evaluate(() => window.currentZoom);
  await zoomTo(startZoom * 1.5);
  await expect
    .poll(async () => {
      const [l, h] = await lineAndHeight();
      return l === h && h !== height;
    })
    .toBe(true);
  await zoomTo(startZoom);
  await expect.poll(async () => (await lineAndHeight())[1]).toBe(height);
  await first.locator(".add-option-btn").click();
  await page.locator(".box-preview").last().locator(".add-option-btn").click();
  const fields = await records(page);
  expect(fields.map((field) => field.type)).toEqual(["radio", "radio", "radio"]);
  expect(new Set(fields.map((field) => field.group)).size).toBe(1);
  expect(fields[1].y - fields[0].y).toBeCloseTo(28 + 5, 6);
  expect(fields[2].y - fields[1].y).toBeCloseTo(28 + 5, 6);
  expect(fields.map((field) => field.x)).toEqual([fields[0].x, fields[0].x, fields[0].x]);
  expect(await page.evaluate(() => window.selectedElement?.dataset.elementId)).toBe(fields[2].id);

  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  const radios = formWidgets(path).filter((field) => field.fieldtype === "/Btn");
  expect(radios).toHaveLength(3);
  expect(new Set(radios.map((field) => field.fullname)).size).toBe(1);
  const tops = radios.map((field) => field.rect[3]).sort((a, b) => b - a);
  expect(tops[0] - tops[1]).toBeCloseTo((28 + 5) * POINTS_PER_PX, 2);
  expect(tops[1] - tops[2]).toBeCloseTo(24.75, 2);

  // A second radio from the picker starts a group of its own.
  await pickField(page, "radio");
  const after = await records(page);
  expect(after).toHaveLength(4);
  expect(after[3].group).not.toBe(after[0].group);
  expect(pageProblems).toEqual([]);
});

test("a dropdown keeps the options typed in its editor, in order, without the blank one", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, ONE_PAGE, 1);
  await arrangePages(page, [1]);
  await pickField(page, "dropdown");
  const field = page.locator(".box-preview").last();
  await expect(field).toHaveAttribute("title", "Double-click to edit options");
  await expect(field.locator(".dropdown-edit-hint")).toHaveText("✎ Edit");
  await field.dblclick();
  const modal = page.locator("#dropdown-options-modal");
  await expect(modal).toBeVisible();
  await expect(modal.locator("h3")).toHaveText("Edit Dropdown Options");
  const inputs = modal.locator(".dropdown-option-input");
  expect(await inputs.evaluateAll((nodes) => nodes.map((node) => node.value))).toEqual([
    "Option 1",
    "Option 2",
    "Option 3",
  ]);
  await inputs.nth(0).fill("Red");
  await inputs.nth(1).fill("   ");
  await inputs.nth(2).fill("Blue");
  await modal.getByText("+ Add Option").click();
  await expect(inputs).toHaveCount(4);
  await expect(inputs.nth(3)).toBeFocused();
  await expect(inputs.nth(3)).toHaveAttribute("placeholder", "Option text...");
  await modal.getByRole("button", { name: "Save" }).click();
  await expect(modal).toBeHidden();
  expect((await records(page)).at(-1).options).toEqual(["Red", "Blue"]);

  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  // The options sit on the field, above its widget.
  const dropdown = formWidgets(path).find((entry) => entry.fieldtype === "/Ch");
  expect(mutoolStringArray(path, dropdown.parent.split(" ")[0], "Opt")).toEqual(["Red", "Blue"]);

  // Reopened, it shows the kept options; one removed and Cancel leaves them.
  await field.locator(".dropdown-edit-hint").click();
  expect(await inputs.evaluateAll((nodes) => nodes.map((node) => node.value))).toEqual(["Red", "Blue"]);
  await modal.getByTitle("Remove option").first().click();
  await modal.getByRole("button", { name: "Cancel" }).click();
  expect((await records(page)).at(-1).options).toEqual(["Red", "Blue"]);
  // Only blank lines saved give one placeholder option.
  await field.dblclick();
  for (const input of await inputs.all()) await input.fill(" ");
  await modal.getByRole("button", { name: "Save" }).click();
  expect((await records(page)).at(-1).options).toEqual(["Option 1"]);
  expect(pageProblems).toEqual([]);
});

test("labels and options from outside are shown as text, never as markup", async ({ page, pageProblems }) => {
  await openDocument(page, ONE_PAGE, 1);
  await arrangePages(page, [1]);
  await pickField(page, "checkbox");
  const field = page.locator(".box-preview").last();
  await expect(field.locator(".form-field-label")).toHaveText("Check item");
  await field.locator(".checkbox-edit-btn").click();
  const modal = page.locator("#label-edit-modal");
  await expect(modal).toBeVisible();
  await expect(modal.locator("h3")).toHaveText("Edit Checkbox Label");
  const input = modal.locator(".label-edit-input");
  await expect(input).toBeFocused();
  expect(await input.evaluate((node) => [node.selectionStart, node.selectionEnd, node.value.length])).toEqual([
    0, 10, 10,
  ]);
  const markup = '<img src="x" onerror="window.__ran=1">Agree';
  await input.fill(`  ${markup}  `);
  await input.press("Enter");
  await expect(modal).toBeHidden();
  await expect(field.locator(".form-field-label")).toHaveText(markup);
  expect(await field.locator("img").count()).toBe(0);
  expect((await records(page)).at(-1).label).toBe(markup);
  // Escape leaves the label; an empty label is kept empty.
  await field.dblclick();
  await input.fill("ignored");
  await input.press("Escape");
  await expect(field.locator(".form-field-label")).toHaveText(markup);
  await field.dblclick();
  await input.fill("");
  await modal.getByRole("button", { name: "Save" }).click();
  await expect(field.locator(".form-field-label")).toHaveText("");
  expect((await records(page)).at(-1).label).toBe("");

  await pickField(page, "dropdown");
  await page.evaluate((text) => {
    [...window.inputBoxes.values()].flat().at(-1).options = [text];
  }, markup);
  await page.locator(".box-preview").last().dblclick();
  const options = page.locator("#dropdown-options-modal .dropdown-option-input");
  expect(await options.evaluateAll((nodes) => nodes.map((node) => node.value))).toEqual([markup]);
  expect(await page.locator("#dropdown-options-modal img").count()).toBe(0);
  expect(await page.evaluate(() => window.__ran)).toBeUndefined();
  expect(pageProblems).toEqual([]);
});

test("the picker opens below the Field button, centred above the toolbar in a narrow window, and hides on a click outside", async ({
  page,
}) => {
  await openDocument(page, ONE_PAGE, 1);
  await page.click("#insert-dropdown-btn");
  const button = await page.locator("#box-mode").boundingBox();
  await page.click("#box-mode");
  const picker = page.locator("#form-field-picker");
  await expect(picker).toBeVisible();
  await expect(page.locator("#box-mode")).toHaveClass(/active/);
  const wide = await picker.boundingBox();
  expect(wide.y).toBeGreaterThanOrEqual(button.y + button.height);
  await expect(picker.locator(".form-field-option")).toHaveText(["Text", "Check", "Dropdown", "Sign", "Radio"]);
  await page.mouse.click(5, 790);
  await expect(picker).toBeHidden();

  await page.setViewportSize({ width: 600, height: 800 });
  await page.evaluate(() => document.getElementById("box-mode").click());
  await expect(picker).toBeVisible();
  const narrow = await picker.boundingBox();
  const toolbar = await page.locator(".toolbar").boundingBox();
  expect(Math.abs(narrow.x + narrow.width / 2 - 300)).toBeLessThanOrEqual(1);
  expect(narrow.y + narrow.height).toBeLessThanOrEqual(toolbar.y);
});

test("after a load with the Field tool active, a drag on a page draws a field of the chosen type", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, ONE_PAGE, 1);
  await pickField(page, "checkbox");
  await page.click("#insert-dropdown-btn");
  await page.click("#box-mode");
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.isDrawingMode)).toBe(true);
  const canvas = await page.locator(".page canvas").first().boundingBox();
  const before = (await records(page)).length;
  const drag = async (fromX, fromY, toX, toY) => {
    await page.mouse.move(canvas.x + fromX, canvas.y + fromY);
    await page.mouse.down();
    await page.mouse.move(canvas.x + toX, canvas.y + toY, { steps: 4 });
    await page.mouse.up();
  };
  await drag(40, 60, 43, 120);
  expect(await records(page)).toHaveLength(before);
  expect(await page.locator(".box-preview").count()).toBe(before);
  await drag(40, 60, 160, 90);
  const drawn = (await records(page)).at(-1);
  const zoom = await page.evaluate(() => window.currentZoom);
  expect(drawn.type).toBe("checkbox");
  expect(drawn.width * zoom).toBe(120);
  expect(drawn.height * zoom).toBe(30);
  expect([drawn.group, drawn.label]).toEqual([undefined, undefined]);
  const node = page.locator(`.box-preview[data-element-id="${drawn.id}"]`);
  await expect(node.locator(".form-field-type-indicator svg")).toHaveCount(1);
  expect(await node.locator(".form-field-label, .add-option-btn").count()).toBe(0);
  expect(pageProblems).toEqual([]);
});

test("a press on the page area while a field is being drawn keeps the selection; once drawn, it clears it", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, ONE_PAGE, 1);
  await pickField(page, "checkbox");
  await page.click("#insert-dropdown-btn");
  await page.click("#box-mode");
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  const canvas = await page.locator(".page canvas").first().boundingBox();
  const drag = async (fromY, toY) => {
    await page.mouse.move(canvas.x + 40, canvas.y + fromY);
    await page.mouse.down();
    await page.mouse.move(canvas.x + 160, canvas.y + toY, { steps: 4 });
  };
  await drag(60, 90);
  await page.mouse.up();
  const drawn = String((await records(page)).at(-1).id);
  const selectedId = () => page.evaluate(() => window.selectedElement?.dataset?.elementId ?? null);
  // A second press on the page area (another button, a second touch) while the next box is drawn.
  const pressArea = () =>
    page.evaluate(() => {
      document.getElementById("pdf-container").dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    });
  const selectDrawn = (id) =>
    page.evaluate((elementId) => {
      window.selectElement(document.querySelector(`.box-preview[data-element-id="${elementId}"]`));
    }, id);

  await drag(160, 200);
  await selectDrawn(drawn);
  expect(await selectedId()).toBe(drawn);
  await pressArea();
  expect(await selectedId()).toBe(drawn);
  await page.mouse.up();
  await selectDrawn(drawn);
  await pressArea();
  expect(await selectedId()).toBe(null);
  expect(pageProblems).toEqual([]);
});

test("undo removes an inserted field, redo and paste rebuild it with its label and buttons", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, ONE_PAGE, 1);
  await pickField(page, "radio");
  const [record] = await records(page);
  // Centred across the visible part of the page, its centre one third down it.
  const expected = await page.evaluate(
    ({ width, height }) => {
      const box = document.querySelector("#pdf-container .page").getBoundingClientRect();
      const area = document.getElementById("pdf-container").getBoundingClientRect();
      const top = Math.max(box.top, area.top, 0);
      const bottom = Math.min(box.bottom, area.bottom, window.innerHeight);
      const left = Math.max(box.left, area.left, 0);
      const right = Math.min(box.right, area.right, window.innerWidth);
      const zoom = window.currentZoom;
      return {
        x: (left - box.left + (right - left) / 2) / zoom - width / 2,
        y: (top - box.top + (bottom - top) / 3) / zoom - height / 2,
      };
    },
    { width: 160, height: 28 },
  );
  expect([record.width, record.height]).toEqual([160, 28]);
  expect(record.x).toBeCloseTo(expected.x, 3);
  expect(record.y).toBeCloseTo(expected.y, 3);
  expect(await step(page, "undo")).toBeTruthy();
  expect(await records(page)).toEqual([]);
  await expect(page.locator(".box-preview")).toHaveCount(0);
  expect(await step(page, "redo")).toBeTruthy();
  const node = page.locator(`.box-preview[data-element-id="${record.id}"]`);
  await expect(node.locator(".form-field-label")).toHaveText("Option");
  await expect(node.locator(".checkbox-edit-btn")).toHaveAttribute("title", "Edit label");
  await expect(node.locator(".add-option-btn")).toHaveCount(1);
  // A pasted copy is built by the same builder and stays in the group.
  await page.evaluate((id) => {
    window.selectElement(document.querySelector(`.box-preview[data-element-id="${id}"]`));
    window.__QUILLSPAN_TEST__.copySelectedElement();
    window.__QUILLSPAN_TEST__.pasteElement();
  }, record.id);
  const [original, copy] = await records(page);
  expect([copy.type, copy.group, copy.label]).toEqual(["radio", original.group, "Option"]);
  expect(copy.id).not.toBe(original.id);
  await expect(page.locator(`.box-preview[data-element-id="${copy.id}"] .add-option-btn`)).toHaveCount(1);
  expect(
    await page.evaluate(() => window.getFormFieldTypeIcon("radio") === window.getFormFieldTypeIcon("nonsense")),
  ).toBe(false);
  expect(
    await page.evaluate(() => window.getFormFieldTypeIcon("nonsense") === window.getFormFieldTypeIcon("text")),
  ).toBe(true);
  expect(pageProblems).toEqual([]);
});
