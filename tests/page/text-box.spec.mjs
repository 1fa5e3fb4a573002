// Text boxes in Chromium: the Text button's insert on the visible page,
// its record under the original page number, typing and fitting, the
// second-click editing path, and the rebuild from a record.
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

async function pressTextButton(page) {
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  await page.waitForSelector(".annotation-text.editing");
}

function annotationRecords(page) {
  return page.evaluate(() =>
    Object.fromEntries(
      [...window.annotations].map(([key, list]) => [
        key,
        list.map((record) => {
          const { textarea, ...data } = record;
          return { ...data, hasNode: textarea instanceof HTMLTextAreaElement && textarea.isConnected };
        }),
      ]),
    ),
  );
}

test("the Text button puts an editing box on the visible page and its record under that page", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  await page.evaluate(() => document.querySelector('.page[data-page-num="2"]').scrollIntoView());
  await pressTextButton(page);
  const records = await annotationRecords(page);
  expect(records[2]).toHaveLength(1);
  const [record] = records[2];
  expect(record).toMatchObject({
    text: "Your text here",
    fontSize: 16,
    color: "#000000",
    fontFamily: "helvetica",
    fontWeight: "normal",
    fontStyle: "normal",
    textDecoration: "none",
    rotation: 0,
    manuallyResized: false,
    hasNode: true,
  });
  expect(record.id).toMatch(/^element_\d+$/);
  const node = await page.evaluate(() => {
    const box = document.querySelector(".annotation-text");
    return {
      page: Number(box.closest(".page").dataset.originalPage),
      selected: window.selectedElement === box,
      allSelected: box.selectionStart === 0 && box.selectionEnd === box.value.length,
      focused: document.activeElement === box,
      bar: document.getElementById("text-controls").classList.contains("show"),
      width: parseFloat(box.style.width),
      left: parseFloat(box.style.left),
    };
  });
  expect(node).toMatchObject({ page: 2, selected: true, allSelected: true, focused: true, bar: true });
  // Fitted to "Your text here" at 16 pt, not the 200 px it starts with.
  expect(node.width).toBeLessThan(200);
  expect(record.width).toBeCloseTo(node.width, 5);
  expect(record.x).toBeCloseTo(node.left, 5);
  expect(pageProblems).toEqual([]);
});

test("typing updates the record and widens the box; an emptied box goes away when left", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await pressTextButton(page);
  const before = await annotationRecords(page);
  await page.keyboard.type("A much longer line of text than before");
  const after = await annotationRecords(page);
  expect(after[1][0].text).toBe("A much longer line of text than before");
  expect(after[1][0].width).toBeGreaterThan(before[1][0].width);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(true);

  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  await page.mouse.click(1150, 500);
  await page.evaluate(() => document.activeElement.blur());
  expect((await annotationRecords(page))[1]).toEqual([]);
  expect(await page.locator(".annotation-text, .resize-handle, .rotation-handle").count()).toBe(0);
  expect(pageProblems).toEqual([]);
});

test("a click selects, the second click edits with all text selected, the third places the caret", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await pressTextButton(page);
  await page.mouse.click(1150, 500);
  const box = page.locator(".annotation-text");
  await expect(box).not.toHaveClass(/selected/);
  const rect = await box.boundingBox();
  const x = rect.x + rect.width / 2;
  const y = rect.y + rect.height / 2;
  await page.mouse.click(x, y);
  await expect(box).toHaveClass(/selected/);
  await expect(box).not.toHaveClass(/editing/);
  // Each of Playwright's clicks is a single click (detail 1), however close
  // together: no pause is needed to keep them from making a double click.
  await page.mouse.click(x, y);
  await expect(box).toHaveClass(/editing/);
  expect(await box.evaluate((node) => [node.selectionStart, node.selectionEnd, node.value.length])).toEqual([
    0, 14, 14,
  ]);
  await page.mouse.click(x, y);
  const [start, end] = await box.evaluate((node) => [node.selectionStart, node.selectionEnd]);
  expect(start).toBe(end);
  expect(pageProblems).toEqual([]);
});

test("the registered builder rebuilds a text box from its record at the zoom in force", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const shown = await page.evaluate(async () => {
    const { getElementNodeBuilder } = await import("/js/elements/node-builders.js");
    const record = {
      id: "element_900",
      x: 40.5,
      y: 60.25,
      text: "Rebuilt",
      fontSize: 20,
      color: "#ff0000",
      fontFamily: "courier",
      fontWeight: "bold",
      fontStyle: "italic",
      textDecoration: "underline",
      width: 120,
      height: 30,
      rotation: 33,
      manuallyResized: false,
    };
    window.annotations.get(1).push(record);
    const pageBox = document.querySelector('.page[data-original-page="1"]');
    const node = getElementNodeBuilder("annotations")(record, { pageBox, originalPage: 1, zoom: 2 });
    const style = getComputedStyle(node);
    return {
      same: record.textarea === node,
      value: node.value,
      left: node.style.left,
      top: node.style.top,
      width: node.style.width,
      fontSize: style.fontSize,
      family: node.style.fontFamily,
      weight: style.fontWeight,
      transform: node.style.transform,
      handles: node.resizeHandles.length,
      rotation: Boolean(node.rotationHandle),
    };
  });
  expect(shown).toMatchObject({
    same: true,
    value: "Rebuilt",
    left: "81px",
    top: "120.5px",
    width: "240px",
    weight: "700",
    transform: "rotate(33deg)",
    handles: 6,
    rotation: true,
  });
  // 20 pt at zoom 2: --font-size 40 px, drawn at 40 × 4/3 CSS px.
  expect(parseFloat(shown.fontSize)).toBeCloseTo(160 / 3, 3);
  expect(shown.family).toContain("courier-bolditalic");
  expect(pageProblems).toEqual([]);
});

test("on a page smaller than the view the Text button's box is placed within the page", async ({
  page,
  pageProblems,
}, testInfo) => {
  const {
    default: { PDFDocument },
  } = await import("pdf-lib-plus-encrypt");
  const small = await PDFDocument.create();
  small.addPage([32, 32]);
  const path = testInfo.outputPath("small-page.pdf");
  const { writeFile } = await import("node:fs/promises");
  await writeFile(path, await small.save());
  await openDocument(page, path, 1);
  await pressTextButton(page);
  const placed = await page.evaluate(() => {
    const box = document.querySelector(".annotation-text");
    const pageBox = box.closest(".page");
    const [record] = window.annotations.get(1);
    return {
      left: box.offsetLeft,
      top: box.offsetTop,
      right: box.offsetLeft + box.offsetWidth,
      bottom: box.offsetTop + box.offsetHeight,
      pageWidth: pageBox.clientWidth,
      pageHeight: pageBox.clientHeight,
      recordX: record.x,
      recordY: record.y,
    };
  });
  expect(placed.left).toBeGreaterThanOrEqual(0);
  expect(placed.top).toBeGreaterThanOrEqual(0);
  // A box wider or taller than the page keeps its left or top edge on the page's.
  if (placed.right - placed.left <= placed.pageWidth) expect(placed.right).toBeLessThanOrEqual(placed.pageWidth);
  else expect(placed.left).toBe(0);
  if (placed.bottom - placed.top <= placed.pageHeight) expect(placed.bottom).toBeLessThanOrEqual(placed.pageHeight);
  else expect(placed.top).toBe(0);
  expect(placed.recordX).toBeGreaterThanOrEqual(0);
  expect(placed.recordY).toBeGreaterThanOrEqual(0);
  expect(pageProblems).toEqual([]);
});
