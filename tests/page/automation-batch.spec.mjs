// Batch generation in Chromium: a workflow set on the window runs through
// `generateBatchPDFs`; the outputs are read back with qpdf, pdftotext and
// mutool, and the editor is compared before and after the run.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument, qpdfCheck, run } from "./export-helpers.mjs";
import { fixture, recordDialogs } from "./open-helpers.mjs";
import { sheetsPath } from "./pages-helpers.mjs";
import { expectRunFinished, runBatch, setWorkflow, typeTextBox, unzip, variables } from "./automation-batch-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const scratch = mkdtempSync(join(tmpdir(), "quillspan-batch-"));
const text = (path, ...args) => run("pdftotext", [...args, path, "-"]);

test("rows A, A, B, a give unique names in generated_pdfs.zip, each file its own row's text", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  const id = await typeTextBox(page, "Invoice for {{name}}");
  const { step, csv } = variables(["name"], [{ name: "A" }, { name: "A" }, { name: "B" }, { name: "a" }]);
  await setWorkflow(page, {
    steps: [step, { id: "step_text", type: "add-text", config: { text: "" }, elementIds: [id] }],
    csv, pattern: "invoice_{{name}}.pdf",
  });
  const before = await page.evaluate(() => JSON.stringify([...window.annotations].map(([key, list]) => [key, list.map(({ textarea, ...data }) => data)])));
  const { result, path, suggested } = await runBatch(page, scratch);
  expect(result).toBe(true);
  expect(suggested).toBe("generated_pdfs.zip");
  const { folder, files } = await unzip(path);
  expect(files).toEqual(["invoice_A.pdf", "invoice_A_2.pdf", "invoice_B.pdf", "invoice_a_3.pdf"]);
  const expected = ["A", "A", "B", "a"];
  for (const [index, name] of files.entries()) {
    const file = join(folder, name);
    const check = qpdfCheck(file);
    expect(check.status, check.stdout + check.stderr).toBe(0);
    const first = text(file, "-f", "1", "-l", "1");
    expect(first).toContain(`Invoice for ${expected[index]}`);
    expect(first).not.toContain("{{name}}");
  }
  await expectRunFinished(page);
  // The editor shows its text box with its reference again, bound to its record.
  const after = await page.evaluate(() => JSON.stringify([...window.annotations].map(([key, list]) => [key, list.map(({ textarea, ...data }) => data)])));
  expect(after).toBe(before);
  await expect(page.locator(".annotation-text")).toHaveValue("Invoice for {{name}}");
  expect(pageProblems).toEqual([]);
});

test("one row still gives generated_pdfs.zip; no rows give one PDF named without the row token", async ({ page }) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  const id = await typeTextBox(page, "Hello {{who}}");
  const { step, csv } = variables(["who"], [{ who: "World" }]);
  await setWorkflow(page, { steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }], csv });
  const single = await runBatch(page, scratch);
  expect(single.suggested).toBe("generated_pdfs.zip");
  // One row names its file without the row token: the default pattern gives "output_.pdf".
  expect((await unzip(single.path)).files).toEqual(["output_.pdf"]);

  await setWorkflow(page, { steps: [{ id: "step_text", type: "add-text", config: {}, elementIds: [id] }], pattern: "report_{{row}}" });
  const none = await runBatch(page, scratch);
  expect(none.suggested).toBe("report.pdf");
  expect(text(none.path, "-f", "1", "-l", "1")).toContain("Hello {{who}}");
});

test("a workflow with mistakes is refused with the validation alert and starts no download", async ({ page }) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => { downloads += 1; });
  await setWorkflow(page, {
    steps: [
      { id: "s1", type: "add-variables", config: { csvData: "" } },
      { id: "s2", type: "search-replace", config: { search: "", replace: "", caseSensitive: false, replaceMode: "all" } },
      { id: "s3", type: "rotate-pages", config: { degrees: 45, pages: "all" } },
      { id: "s4", type: "compress", config: { level: "medium" } },
      { id: "s5", type: "compress", config: { level: "low" } },
      { id: "s6", type: "split", config: { method: "single", interval: 1, ranges: "" } },
      { id: "s7", type: "add-watermark", config: { text: "", pages: "9" } },
    ],
  });
  expect(await page.evaluate(() => window.generateBatchPDFs())).toBe(false);
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0].split("\n")).toEqual([
    "Fix these issues before generating:",
    "Step 1 (Variables): CSV data required",
    "Step 2 (Find & Replace): Find text required",
    "Step 3 (Rotate Pages): Rotation must be 90, 180, or 270",
    "Step 7 (Add Watermark): Invalid page(s): 9",
    "Step 7 (Add Watermark): Watermark text required",
    "Step 5 (Compress): Only one Compress step can run without conditions",
    "Step 6 (Split PDF): Split PDF must be the last step in the workflow",
  ]);
  await page.waitForTimeout(500);
  expect(downloads).toBe(0);
  expect(await page.evaluate(() => window.isGeneratingBatch)).toBe(false);
});

test("50 merged rows of a one-page template give 50 pages, row k on page k", async ({ page }) => {
  await openDocument(page, await sheetsPath(1), 1);
  const id = await typeTextBox(page, "Row {{n}} of the batch");
  const rows = Array.from({ length: 50 }, (_, index) => ({ n: String(index + 1) }));
  const { step, csv } = variables(["n"], rows);
  await setWorkflow(page, { steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }], csv, mode: "combined" });
  const { result, path, suggested } = await runBatch(page, scratch, { timeout: 120_000 });
  expect(result).toBe(true);
  expect(suggested).toBe("combined_output.pdf");
  expect(qpdfCheck(path).status).toBe(0);
  const pages = text(path).split("\f");
  expect(pages.filter((content) => content.trim() !== "")).toHaveLength(50);
  for (let k = 1; k <= 50; k += 1) {
    expect(pages[k - 1]).toContain(`Row ${k} of the batch`);
    expect(pages[k - 1]).not.toContain(`Row ${k + 1} of`);
  }
});

test("a password column protects each row with its own password; an empty value stops the run with no download", async ({ page }) => {
  await openDocument(page, await sheetsPath(1), 1);
  const id = await typeTextBox(page, "For {{name}}");
  const rows = [{ name: "Ada", pw: "alpha-1" }, { name: "Bo", pw: "beta-2" }];
  const { step, csv } = variables(["name", "pw"], rows);
  const password = { id: "step_pw", type: "password", config: { password: "{{pw}}" } };
  await setWorkflow(page, { steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }, password], csv, pattern: "{{name}}.pdf" });
  const { path } = await runBatch(page, scratch);
  const { folder, files } = await unzip(path);
  expect(files).toEqual(["Ada.pdf", "Bo.pdf"]);
  for (const [index, name] of files.entries()) {
    const file = join(folder, name);
    expect(qpdfCheck(file).status).not.toBe(0);
    const check = qpdfCheck(file, rows[index].pw);
    expect(check.status, check.stdout + check.stderr).toBe(0);
    expect(qpdfCheck(file, rows[1 - index].pw).status).not.toBe(0);
    expect(run("pdftotext", ["-upw", rows[index].pw, file, "-"])).toContain(`For ${rows[index].name}`);
  }

  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => { downloads += 1; });
  const withGap = variables(["name", "pw"], [{ name: "Ada", pw: "alpha-1" }, { name: "Bo", pw: "" }]);
  await setWorkflow(page, { steps: [withGap.step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }, password], csv: withGap.csv });
  expect(await page.evaluate(() => window.generateBatchPDFs())).toBe(false);
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0]).toBe("Error: The Password step produced an empty or unresolved password for this CSV row. Fill in the CSV value or the password and try again.");
  await page.waitForTimeout(500);
  expect(downloads).toBe(0);
  await expectRunFinished(page);
});
