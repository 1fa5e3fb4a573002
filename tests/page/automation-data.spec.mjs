// The CSV data's page side in Chromium, driven through the sidebar's
// Variables panel (text area, upload, status, column buttons, preview
// row) and the names it publishes on window: the status of typed and uploaded
// text (a UTF-16LE TSV with its BOM read through FileReader), an unclosed
// quote reported with its line, column buttons dragged onto a page at
// zoom 2 and clicked, a column dropped into a table cell, the preview
// navigator walking the rows, and hostile headers and values shown as text.
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";
import { fixture, writeScratch } from "./open-helpers.mjs";
import { pageOrigin, setZoom } from "./placement-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

// Opens the sidebar, adds a Variables step from its menu and opens its panel; answers the step's id.
async function standInPanel(page) {
  await page.click("#template-mode");
  await expect(page.locator("#template-sidebar")).toHaveClass(/\bvisible\b/);
  await page.click("#add-step-btn");
  await page.locator("#add-step-menu .add-step-option", { hasText: "Variables (CSV)" }).click();
  const id = await page.evaluate(() => window.automationWorkflow.find((step) => step.type === "add-variables").id);
  await page.evaluate((stepId) => window.toggleStepConfig(stepId), id);
  await expect(page.locator(`#csv-input-${id}`)).toBeVisible();
  return id;
}

let STEP_ID = null;

async function typeCSV(page, text) {
  await page.locator(`#csv-input-${STEP_ID}`).fill(text);
}

const status = (page) => page.locator(`#csv-status-${STEP_ID}`);
const table = (page) =>
  page.evaluate(() =>
    window.automationCSVData
      ? {
          headers: [...window.automationCSVData.headers],
          rows: window.automationCSVData.rows.map((row) => ({ ...row })),
        }
      : null,
  );

test("typed CSV gives the status, the table and the preview row; an unclosed quote and blank text give none", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  STEP_ID = await standInPanel(page);
  await typeCSV(page, 'name;city\nAnn;Oslo, Norway\r\nBo;"Lund ""S""\nwest"\n\nCy;Rome\n');
  await expect(status(page)).toHaveText("✓ 3 rows");
  expect(await table(page)).toEqual({
    headers: ["name", "city"],
    rows: [
      { name: "Ann", city: "Oslo, Norway" },
      { name: "Bo", city: 'Lund "S"\nwest' },
      { name: "Cy", city: "Rome" },
    ],
  });
  expect(
    await page.evaluate((id) => window.automationWorkflow.find((step) => step.id === id).config.csvData, STEP_ID),
  ).toContain("Lund");
  await expect(page.locator("#preview-section")).toBeVisible();
  await expect(page.locator("#preview-toggle")).toHaveText("Preview variable data");
  await expect(page.locator("#preview-toggle")).toBeEnabled();
  await expect(page.locator("#preview-nav")).toHaveClass(/hidden/);
  await expect(page.locator(".variable-column-btn")).toHaveText(["name", "city"]);
  // The redraw after the header change kept the text area's focus.
  await expect(page.locator(`#csv-input-${STEP_ID}`)).toBeFocused();

  await typeCSV(page, 'name,note\nAnn,fine\nBo,"never closed\nCy,late\n');
  await expect(status(page)).toHaveText("Invalid format");
  await expect(page.locator(".csv-status-detail")).toContainText("line 3");
  expect(await table(page)).toBeNull();
  await expect(page.locator("#preview-section")).toBeHidden();
  await expect(page.locator(".variable-column-btn")).toHaveCount(0);

  await typeCSV(page, "name\n");
  await expect(status(page)).toHaveText("✓ 0 rows");
  await expect(page.locator("#preview-section")).toBeHidden();
  await expect(page.locator("#preview-toggle")).toBeDisabled();

  await typeCSV(page, "   \n ");
  await expect(status(page)).toHaveText("");
  expect(await table(page)).toBeNull();
  expect(pageProblems).toEqual([]);
});

test("an uploaded UTF-16LE TSV with its BOM is read through FileReader; the choice is cleared; a file above the limit is refused unread", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  STEP_ID = await standInPanel(page);
  const text = "\tcode\tprice\r\nx\tÅ1\t9,50\r\ny\tB2\t€3\r\n";
  const path = writeScratch(
    "prices.tsv",
    Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, "utf16le")]).toString("base64"),
  );
  const chooser = await page.locator(`#config-${STEP_ID} input[type="file"]`).elementHandle();
  await chooser.setInputFiles(path);
  await expect(status(page)).toHaveText("✓ 2 rows");
  expect(await table(page)).toEqual({
    headers: ["", "code", "price"],
    rows: [
      { "": "x", code: "Å1", price: "9,50" },
      { "": "y", code: "B2", price: "€3" },
    ],
  });
  expect(await chooser.evaluate((input) => input.value)).toBe("");
  expect(await page.locator(`#csv-input-${STEP_ID}`).inputValue()).toContain("Å1");

  // A file above the upload limit is refused by its size, before a byte is read; the table stays.
  const alerts = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    dialog.accept();
  });
  const refused = await page.evaluate(async (stepId) => {
    const huge = { name: "huge.csv", type: "text/csv", size: 64 * 1024 * 1024 + 1 };
    const input = { files: [huge], value: "huge.csv" };
    const reading = await window.__QUILLSPAN_TEST__.handleStepCSVUpload(stepId, input);
    return { reading, cleared: input.value };
  }, STEP_ID);
  expect(refused).toEqual({ reading: null, cleared: "" });
  await expect.poll(() => alerts).toEqual(["The CSV file is larger than 64 MB."]);
  expect((await table(page)).rows).toHaveLength(2);
  await expect(status(page)).toHaveText("✓ 2 rows");
  expect(await page.locator(`#csv-input-${STEP_ID}`).inputValue()).toContain("Å1");
  expect(pageProblems).toEqual([]);
});

test("a column dragged onto a page at zoom 2 lands 25 x 10 px up-left of the pointer; a click drops it at the first page's centre", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  STEP_ID = await standInPanel(page);
  await typeCSV(page, "first,last\nAnn,Lee\nBo,Ng\n");
  await setZoom(page, 2);
  const origin = await pageOrigin(page, 1);
  const button = page.locator(".variable-column-btn", { hasText: "last" });
  const from = await button.boundingBox();
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  await expect(button).toHaveClass(/is-dragging/);
  await page.mouse.move(origin.x + 300, origin.y + 200, { steps: 8 });
  await expect(page.locator(".variable-drag-pill")).toHaveText("{{last}}");
  await expect(page.locator('#pdf-container .page[data-page-num="1"]')).toHaveCSS("outline-style", "dashed");
  await page.mouse.up();
  await expect(page.locator(".variable-drag-pill")).toHaveCount(0);
  await expect(button).not.toHaveClass(/is-dragging/);
  await expect(page.locator('#pdf-container .page[data-page-num="1"]')).not.toHaveCSS("outline-style", "dashed");

  const placeholder = page.locator(".variable-placeholder");
  await expect(placeholder).toHaveCount(1);
  await expect(placeholder).toHaveValue("{{last}}");
  await expect(placeholder).toHaveAttribute("data-column-name", "last");
  await expect(placeholder).toHaveAttribute("data-readonly", "true");
  expect(await placeholder.evaluate((node) => [node.readOnly, node.style.left, node.style.top])).toEqual([
    true,
    "275px",
    "190px",
  ]);
  const step = await page.evaluate(() => JSON.parse(JSON.stringify(window.automationWorkflow.at(-1))));
  expect(step).toMatchObject({
    type: "add-text",
    config: {
      text: "{{last}}",
      isVariable: true,
      variableName: "last",
      fontFamily: "helvetica",
      fontSize: 14,
      page: 1,
      x: 137.5,
      y: 95,
    },
  });
  const record = await page.evaluate(() => JSON.parse(JSON.stringify(window.annotations.get(1).at(-1))));
  expect(record).toMatchObject({ x: 137.5, y: 95, text: "{{last}}", automationStepId: step.id });
  expect(step.elementIds).toEqual([String(record.id)]);

  // A press released within 200 ms away from any page counts as a click.
  await setZoom(page, 1);
  const first = await page.locator(".variable-column-btn", { hasText: "first" }).boundingBox();
  await page.mouse.click(first.x + first.width / 2, first.y + first.height / 2);
  await expect(page.locator(".variable-placeholder")).toHaveCount(2);
  const dropped = await page.evaluate(() => {
    const box = document.querySelector('#pdf-container .page[data-original-page="1"]');
    const config = window.automationWorkflow.at(-1).config;
    return { config, width: box.clientWidth, height: box.clientHeight };
  });
  expect(dropped.config.variableName).toBe("first");
  expect(dropped.config.x).toBe(Math.round(dropped.width / 2 - 25));
  expect(dropped.config.y).toBe(Math.round(dropped.height / 2 - 10));
  expect(pageProblems).toEqual([]);
});

test("the preview walks the rows: placeholders show values (empty ones their reference); a double click does nothing", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  STEP_ID = await standInPanel(page);
  await typeCSV(page, "name,city\nAnn,Oslo\nBo,\nCy,Rome\n");
  await page.evaluate(() => {
    window.__QUILLSPAN_TEST__.placeVariableAtDrop(document.querySelector("#pdf-container .page"), 400, 300, "name");
    window.__QUILLSPAN_TEST__.placeVariableAtDrop(document.querySelector("#pdf-container .page"), 400, 400, "city");
  });
  const [name, city] = [
    page.locator('.variable-placeholder[data-column-name="name"]'),
    page.locator('.variable-placeholder[data-column-name="city"]'),
  ];
  await expect(page.locator("#preview-prev")).toBeDisabled();
  await expect(page.locator("#row-indicator")).toHaveText("");

  await page.click("#preview-toggle");
  await expect(page.locator("#preview-toggle")).toHaveText("Hide variable data");
  await expect(page.locator("#preview-toggle")).toHaveClass(/active/);
  await expect(page.locator("#preview-nav")).not.toHaveClass(/hidden/);
  await expect(page.locator("#row-indicator")).toHaveText("Row 1 of 3");
  await expect(name).toHaveValue("Ann");
  await expect(name).toHaveClass(/preview-mode/);
  await expect(page.locator("#preview-prev")).toBeDisabled();
  await page.click("#preview-next");
  await expect(page.locator("#row-indicator")).toHaveText("Row 2 of 3");
  await expect(city).toHaveValue("{{city}}");
  await expect(city).not.toHaveClass(/preview-mode/);
  await page.click("#preview-next");
  await expect(page.locator("#preview-next")).toBeDisabled();
  await expect(city).toHaveValue("Rome");
  expect(await page.evaluate(() => window.annotations.get(1).map((record) => record.text))).toEqual(["Cy", "Rome"]);

  await name.dblclick({ force: true });
  await expect(name).not.toHaveClass(/editing/);
  await expect(name).toHaveValue("Cy");

  // Fewer rows clamp the row; switching off shows the references again.
  await typeCSV(page, "name,city\nAnn,Oslo\n");
  await expect(page.locator("#row-indicator")).toHaveText("Row 1 of 1");
  await page.click("#preview-toggle");
  await expect(name).toHaveValue("{{name}}");
  await expect(page.locator("#preview-toggle")).toHaveText("Preview variable data");
  await expect(page.locator("#preview-nav")).toHaveClass(/hidden/);
  expect(pageProblems).toEqual([]);
});

test("a column dropped on a table cell shows its reference there and marks the cell", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  STEP_ID = await standInPanel(page);
  await typeCSV(page, "sku,qty\nA1,2\n");
  await page.evaluate(() => {
    window.automationWorkflow.push({
      id: "step_table",
      type: "add-table",
      config: { page: 1, x: 100, y: 100, rows: 2, cols: 2 },
      elementIds: [],
    });
    window.__QUILLSPAN_TEST__.startStepPlacement("step_table");
  });
  const cell = page.locator('.pdf-table td[data-row="1"][data-col="0"]');
  const target = await cell.boundingBox();
  const source = await page.locator(".variable-column-btn", { hasText: "qty" }).boundingBox();
  await page.mouse.move(source.x + 5, source.y + 5);
  await page.mouse.down();
  await page.mouse.move(target.x + target.width / 2, target.y + target.height / 2, { steps: 6 });
  await expect(cell).toHaveCSS("outline-style", "solid");
  await page.mouse.up();
  await expect(cell.locator(".cell-text")).toHaveText("{{qty}}");
  await expect(cell).toHaveAttribute("data-has-variable", "true");
  await expect(cell).toHaveAttribute("data-variables", "qty");
  await expect(cell).not.toHaveCSS("outline-style", "solid");
  await expect(page.locator(".variable-placeholder")).toHaveCount(0);
  expect(pageProblems).toEqual([]);
});

test("hostile headers and values are shown as text, references to prototype names stay literal, nothing runs", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  STEP_ID = await standInPanel(page);
  const header = `"><img src=x onerror="window.__ran=1">`;
  await typeCSV(
    page,
    `${header.replaceAll('"', '""').replace(/^/, '"').concat('"')},constructor\n"<script>window.__ran=2</script>",$&\n`,
  );
  await expect(status(page)).toHaveText("✓ 1 rows");
  await expect(page.locator(".variable-column-btn")).toHaveText([header, "constructor"]);
  for (const button of await page.locator(".variable-column-btn").all()) await button.hover();
  await page.evaluate((column) => {
    const box = document.querySelector("#pdf-container .page");
    window.__QUILLSPAN_TEST__.placeVariableAtDrop(box, 300, 300, column);
    window.__QUILLSPAN_TEST__.placeVariableAtDrop(box, 300, 400, "toString");
  }, header);
  await page.click("#preview-toggle");
  await expect(page.locator(".variable-placeholder").first()).toHaveValue("<script>window.__ran=2</script>");
  await expect(page.locator('.variable-placeholder[data-column-name="toString"]')).toHaveValue("{{toString}}");
  expect(await page.evaluate(() => window.__ran)).toBeUndefined();
  expect(await page.locator("img[src='x'], #pdf-container script").count()).toBe(0);
  expect(pageProblems).toEqual([]);
});

test("three typed rows set the run button, the notice and the file-name pattern; the merged mode changes both texts", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  STEP_ID = await standInPanel(page);
  await expect(page.locator("#template-generate-btn")).toHaveText("Generate PDF");
  await expect(page.locator("#csv-notice")).toBeHidden();
  await typeCSV(page, "name,amount\nAnn,1\nBo,2\nCy,3\n");
  await expect(page.locator("#template-generate-btn")).toHaveText("Generate ZIP (3 PDFs)");
  await expect(page.locator("#csv-notice")).toBeVisible();
  await expect(page.locator("#csv-notice")).toHaveText("CSV loaded: Will generate 3 PDFs (one per row)");
  await expect(page.locator("#filename-template")).toHaveValue("text-2-pages_{{row}}.pdf");
  await page.locator('#auto-output-toggle input[value="combined"]').check({ force: true });
  await expect(page.locator("#template-generate-btn")).toHaveText("Generate merged PDF (3 rows)");
  await expect(page.locator("#csv-notice")).toHaveText("CSV loaded: 3 rows will merge into 1 PDF");
  // One row left: the notice counts one row, the pattern drops the row number.
  await typeCSV(page, "name,amount\nAnn,1\n");
  await expect(page.locator("#template-generate-btn")).toHaveText("Generate merged PDF");
  await expect(page.locator("#csv-notice")).toHaveText("CSV loaded: 1 row will merge into 1 PDF");
  await expect(page.locator("#filename-template")).toHaveValue("text-2-pages.pdf");
  expect(pageProblems).toEqual([]);
});

test("placeholders rebuilt by undo and redo stay read-only placeholders showing the previewed row; dropping the table resets them", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  STEP_ID = await standInPanel(page);
  await typeCSV(page, "name\nAnn\nBo\n");
  await page.evaluate(() =>
    window.__QUILLSPAN_TEST__.placeVariableAtDrop(document.querySelector("#pdf-container .page"), 400, 300, "name"),
  );
  await page.click("#preview-toggle");
  await page.evaluate(() => window.addStep("add-rectangle"));
  await page.evaluate(() => window.__QUILLSPAN_TEST__.undo());
  const placeholder = page.locator(".annotation-text[data-automation-step-id]");
  await expect(placeholder).toHaveCount(1);
  await expect(placeholder).toHaveClass(/variable-placeholder/);
  await expect(placeholder).toHaveClass(/preview-mode/);
  await expect(placeholder).toHaveValue("Ann");
  expect(await placeholder.evaluate((node) => [node.readOnly, node.dataset.columnName, node.dataset.readonly])).toEqual(
    [true, "name", "true"],
  );
  await page.evaluate(() => window.__QUILLSPAN_TEST__.redo());
  await expect(page.locator(".variable-placeholder")).toHaveCount(1);
  await expect(page.locator(".variable-placeholder")).toHaveValue("Ann");
  // A workflow import without readable CSV text drops the table: the preview goes, references return.
  await page.evaluate(() => window.__QUILLSPAN_TEST__.resetAutomationCSVData());
  await expect(page.locator(".variable-placeholder")).toHaveValue("{{name}}");
  await expect(page.locator(".variable-placeholder")).not.toHaveClass(/preview-mode/);
  await expect(page.locator("#preview-section")).toBeHidden();
  expect(
    await page.evaluate(() => [
      window.automationCSVData,
      window.__QUILLSPAN_TEST__.previewActive,
      window.__QUILLSPAN_TEST__.previewRowIndex,
    ]),
  ).toEqual([null, false, 0]);
  expect(pageProblems).toEqual([]);
});
