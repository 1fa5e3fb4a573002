// Tables in Chromium: the 8 × 8 picker's insert, typed cells at their
// places in the exported file (pdftotext -bbox), Tab between cells, a row
// that grows for wrapped text and exports it, column and row borders with
// their minimums and undo, the whole-table resize floor and the table bar.
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";
import { POINTS_PER_PX, pageText, wordBoxes } from "./compose-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

async function pickTable(page, rows, cols) {
  await page.click("#insert-dropdown-btn");
  await page.click("#table-mode");
  await expect(page.locator("#table-size-picker")).toHaveClass(/visible/);
  const cell = page.locator(`.table-size-cell[data-row="${rows}"][data-col="${cols}"]`);
  await cell.hover();
  await expect(page.locator(".table-size-label")).toHaveText(`${rows} x ${cols}`);
  expect(await page.locator(".table-size-cell.hovered").count()).toBe(rows * cols);
  await cell.click();
  await expect(page.locator("#table-size-picker")).not.toHaveClass(/visible/);
  return page.locator(".pdf-table");
}

function tableRecord(page, pageNum = 1) {
  return page.evaluate((key) => {
    const [record] = window.tables.get(key) ?? [];
    return record ? JSON.parse(JSON.stringify(record)) : null;
  }, pageNum);
}

const widths = (record) => record.cells[0].map((cell) => cell.width);
const heights = (record) => record.cells.map((row) => row[0].height);

async function typeInto(page, row, col, text) {
  await page.locator(`.pdf-table td[data-row="${row}"][data-col="${col}"] .cell-text`).click();
  await page.keyboard.type(text);
}

test("the picker inserts a 3 x 5 table of 400 x 84 centred 50 px below the visible top, and leaves the modes", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await page.evaluate(() => {
    window.__QUILLSPAN_TEST__.isDrawMode = true;
  });
  const table = await pickTable(page, 3, 5);
  await expect(table).toHaveCount(1);
  const record = await tableRecord(page);
  expect(record).toMatchObject({
    rows: 3,
    cols: 5,
    fontFamily: "helvetica",
    fontSize: 12,
    borderWidth: 1,
    borderColor: "#d1d5db",
  });
  expect(widths(record).reduce((a, b) => a + b)).toBe(400);
  expect(heights(record).reduce((a, b) => a + b)).toBe(84);
  const placed = await page.evaluate(() => {
    const pageBox = document.querySelector('.page[data-page-num="1"]').getBoundingClientRect();
    const area = document.getElementById("pdf-container").getBoundingClientRect();
    const node = document.querySelector(".pdf-table").getBoundingClientRect();
    const visibleLeft = Math.max(pageBox.left, area.left);
    const visibleRight = Math.min(pageBox.right, area.right);
    return {
      centreOffset: node.left + node.width / 2 - (visibleLeft + visibleRight) / 2,
      topOffset: node.top - Math.max(pageBox.top, area.top),
      width: node.width,
      height: node.height,
      selected: window.selectedElement === document.querySelector(".pdf-table"),
      lit: [...document.querySelectorAll(".toolbar .active")].map((button) => button.id),
      drawing: window.__QUILLSPAN_TEST__.isDrawMode,
      bar: document.getElementById("table-controls").classList.contains("show"),
    };
  });
  expect(Math.abs(placed.centreOffset)).toBeLessThan(1.5);
  expect(placed.topOffset).toBeCloseTo(50, 0);
  // The collapsed outer borders lie half outside the cells: one border width more.
  expect(placed.width).toBeCloseTo(401, 0);
  expect(placed.height).toBeCloseTo(85, 0);
  expect(placed).toMatchObject({ selected: true, lit: [], drawing: false, bar: true });
  expect(pageProblems).toEqual([]);
});

test("typed cells land in their cells in the exported file; Tab walks the cells and ends at the last", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await pickTable(page, 2, 3);
  await typeInto(page, 0, 0, "North");
  await page.keyboard.press("Tab");
  await page.keyboard.type("East");
  await page.keyboard.press("Tab");
  await page.keyboard.type("South");
  // Tab after the last column opens the first cell of the next row, all selected.
  await page.keyboard.press("Tab");
  await expect(page.locator('td[data-row="1"][data-col="0"]')).toHaveClass(/editing/);
  await page.keyboard.type("West");
  await page.locator('td[data-row="1"][data-col="2"] .cell-text').click();
  await page.keyboard.type("Centre");
  await page.keyboard.press("Tab");
  await expect(page.locator("td.editing")).toHaveCount(0);
  const record = await tableRecord(page);
  expect(record.cells.map((row) => row.map((cell) => cell.text))).toEqual([
    ["North", "East", "South"],
    ["West", "", "Centre"],
  ]);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(true);

  const { path } = await downloadExport(page, "table-cells.pdf");
  const words = wordBoxes(path, 1);
  const cellWords = { North: [0, 0], East: [0, 1], South: [0, 2], West: [1, 0], Centre: [1, 2] };
  for (const [text, [row, col]] of Object.entries(cellWords)) {
    const word = words.find((entry) => entry.text === text);
    expect(word, text).toBeTruthy();
    // The cell's left edge plus its 8 px padding and the 1 px border, from the record.
    const cellLeft = record.x + record.cells[0].slice(0, col).reduce((sum, cell) => sum + cell.width, 0);
    const cellTop = record.y + record.cells.slice(0, row).reduce((sum, cells) => sum + cells[0].height, 0);
    expect(word.xMin, text).toBeCloseTo((cellLeft + 9) * POINTS_PER_PX, 0);
    expect(word.yMin, text).toBeGreaterThan(cellTop * POINTS_PER_PX);
    expect(word.yMax, text).toBeLessThan((cellTop + record.cells[row][0].height) * POINTS_PER_PX);
  }
  expect(pageProblems).toEqual([]);
});

test("wrapped text makes the whole row and the table taller, and every word is exported", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await pickTable(page, 2, 2);
  await typeInto(page, 0, 1, "Extraordinarily long words overflowX");
  // Delete and Backspace in a cell edit its text; the table stays.
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Delete");
  await page.keyboard.press("Enter");
  await expect(page.locator(".pdf-table")).toHaveCount(1);
  const record = await tableRecord(page);
  expect(record.cells[0][1].text).toBe("Extraordinarily long words overflow");
  expect(heights(record)[0]).toBeGreaterThan(28);
  expect(record.cells[0][0].height).toBe(record.cells[0][1].height);
  expect(heights(record)[1]).toBe(28);
  const shown = await page.evaluate(() => document.querySelector(".pdf-table").getBoundingClientRect().height);
  expect(shown).toBeCloseTo(heights(record)[0] + 28 + 1, 0);
  const { path } = await downloadExport(page, "table-wrapped.pdf");
  const text = pageText(path, 1).replace(/\s+/g, "");
  expect(text).toContain("Extraordinarilylongwordsoverflow");
  expect(pageProblems).toEqual([]);
});

test("a column border stops at 20 px, keeps the table width, the last column does not move, and undo restores", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const table = await pickTable(page, 2, 3);
  const before = await tableRecord(page);
  const handle = table.locator('td[data-row="0"][data-col="0"] .col-resize-handle');
  const box = await handle.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x - 300, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  const after = await tableRecord(page);
  expect(widths(after)).toEqual([20, 140, 80]);
  expect(await table.evaluate((node) => node.getBoundingClientRect().width)).toBeCloseTo(241, 0);

  const last = await table.locator('td[data-row="0"][data-col="2"] .col-resize-handle').boundingBox();
  await page.mouse.move(last.x + last.width / 2, last.y + last.height / 2);
  await page.mouse.down();
  await page.mouse.move(last.x + 80, last.y + last.height / 2, { steps: 4 });
  await page.mouse.up();
  expect(widths(await tableRecord(page))).toEqual([20, 140, 80]);

  const rowHandle = await table.locator('td[data-row="0"][data-col="1"] .row-resize-handle').boundingBox();
  await page.mouse.move(rowHandle.x + 10, rowHandle.y + rowHandle.height / 2);
  await page.mouse.down();
  await page.mouse.move(rowHandle.x + 10, rowHandle.y - 200, { steps: 4 });
  await page.mouse.up();
  expect(heights(await tableRecord(page))).toEqual([21, 35]);

  await page.click("#undo-btn");
  await page.click("#undo-btn");
  await page.click("#undo-btn");
  expect(widths(await tableRecord(page))).toEqual(widths(before));
  expect(heights(await tableRecord(page))).toEqual(heights(before));
  expect(await page.locator(".pdf-table").evaluate((node) => node.getBoundingClientRect().width)).toBeCloseTo(241, 0);
  expect(pageProblems).toEqual([]);
});

test("a corner shrink stops at a fifth; border weight 0 draws 1; undo right after typing removes the new table", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const table = await pickTable(page, 2, 2);
  const corner = await page.locator(".table-resize-handle.bottom-right").boundingBox();
  await page.mouse.move(corner.x + corner.width / 2, corner.y + corner.height / 2);
  await page.mouse.down();
  await page.mouse.move(corner.x - 400, corner.y - 400, { steps: 5 });
  await page.mouse.up();
  const shrunk = await tableRecord(page);
  expect(widths(shrunk).map((width) => Math.round(width * 100) / 100)).toEqual([16, 16]);
  expect(heights(shrunk).map((height) => Math.round(height * 100) / 100)).toEqual([5.6, 5.6]);
  await page.click("#undo-btn");
  expect(widths(await tableRecord(page))).toEqual([80, 80]);

  await page.locator(".pdf-table").click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("Escape");
  await page.evaluate(() => window.selectElement(document.querySelector(".pdf-table")));
  await page.fill("#table-border-width", "0");
  expect((await tableRecord(page)).borderWidth).toBe(1);
  expect(
    await page
      .locator(".pdf-table td")
      .first()
      .evaluate((cell) => cell.style.borderWidth),
  ).toBe("1px");
  await page.fill("#table-border-width", "2.5");
  await page.fill("#table-font-size", "20");
  expect(await tableRecord(page)).toMatchObject({ borderWidth: 2.5, fontSize: 20 });
  expect(
    await page
      .locator(".pdf-table td")
      .first()
      .evaluate((cell) => [cell.style.borderWidth, cell.style.fontSize]),
  ).toEqual(["2.5px", "20px"]);

  await typeInto(page, 1, 1, "typed");
  await page.keyboard.press("Enter");
  // Typing takes no snapshot: the next undos go back over the bar's changes to before the insert.
  await page.click("#undo-btn");
  await expect(table).toHaveCount(0);
  expect(await tableRecord(page)).toBeNull();
  expect(pageProblems).toEqual([]);
});
