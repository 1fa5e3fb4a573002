// The form helpers in the page, judged by qpdf, poppler, mutool and
// tesseract on the files the Download button saves: imported values reach
// the file and an unknown name is reported; the field-list repair keeps a
// widget-less field; a hybrid XFA form flattens to one picture per page
// with its value legible; a purely dynamic one is refused with a message.
import { test, expect } from "./support/fixtures.mjs";
import {
  arrangePages,
  attempt,
  downloadExport,
  expectDownloadIdle,
  exportFixture,
  openDocument,
  qpdfCheck,
  qpdfFieldValues,
  run,
} from "./export-helpers.mjs";
import { FORM } from "../fixtures/export/make-export-fixtures.mjs";
import { BROKEN, HYBRID } from "../fixtures/forms/make-form-fixtures.mjs";
import { FORM_FIXTURES, mutoolFieldList } from "../node/forms/support.mjs";

test.describe.configure({ timeout: 90_000 });

const formFixture = (name) => `${FORM_FIXTURES}/${name}`;
// pdf-lib warns each time its form access drops the XFA packet it cannot keep.
const withoutXfaNotice = (problems) => problems.filter((line) => !/Removing XFA form data/.test(line));

test("imported values reach the saved file; an unknown name is skipped with its reason", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, exportFixture("form-fields.pdf"), 1);
  await arrangePages(page, [1]);
  const answer = await page.evaluate((form) => {
    window.hasUnsavedChanges = false;
    const result = window.importEditorFormValues({
      [form.text]: "Ada Lovelace",
      [form.agree]: true,
      [form.accepted]: "Off",
      "no.such.field": "x",
    });
    let refusal = null;
    try {
      window.importEditorFormValues(["not", "an", "object"]);
    } catch (error) {
      refusal = error.message;
    }
    return {
      result,
      refusal,
      changed: window.hasUnsavedChanges,
      kept: Object.fromEntries(window.__QUILLSPAN_TEST__.formFields),
    };
  }, FORM);
  expect(answer.result).toEqual({
    updated: [FORM.text, FORM.agree, FORM.accepted],
    skipped: [{ name: "no.such.field", reason: "unknown_field" }],
  });
  expect(answer.refusal).toBe("Form values must be a JSON object keyed by field name.");
  expect(answer.changed).toBe(true);
  expect(answer.kept[FORM.accepted]).toEqual({ actualFieldName: FORM.accepted, value: "Off", type: "PDFCheckBox" });
  const report = await page.evaluate(() => window.inspectEditorFormData());
  expect(report.technology).toBe("acroform");
  expect(report.fields.find((row) => row.name === FORM.text).value).toBe("Ada Lovelace");

  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  const values = qpdfFieldValues(path);
  expect([values[FORM.text], values[FORM.agree], values[FORM.accepted]]).toEqual(["Ada Lovelace", "/Yes", "/Off"]);
  expect(pageProblems).toEqual([]);
});

test("the export's repair keeps a field that has no widget and adds the missing widget field", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, formFixture("broken-field-list.pdf"), 1);
  await arrangePages(page, [1]);
  await page.evaluate(() => {
    window.hasUnsavedChanges = true;
  });
  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  const listed = mutoolFieldList(path);
  expect(listed.map((entry) => entry.name)).toEqual([BROKEN.hidden, BROKEN.check, BROKEN.text.split(".")[0]]);
  expect(listed[0].value).toBe(BROKEN.hiddenValue);
  expect(Object.keys(qpdfFieldValues(path)).sort()).toEqual([BROKEN.check, BROKEN.text].sort());
  expect(pageProblems).toEqual([]);
});

test("an export of a hybrid XFA form without flattening keeps its XFA packet and its field", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, formFixture("hybrid-xfa.pdf"), 2);
  await arrangePages(page, [1, 2]);
  const report = await page.evaluate(() => window.inspectEditorFormData());
  expect([report.technology, report.fieldCount]).toEqual(["hybrid", 1]);
  await page.evaluate(() => {
    window.hasUnsavedChanges = true;
  });
  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  expect(run("mutool", ["show", path, "Root/AcroForm"])).toMatch(/\/XFA \d+ 0 R/);
  expect(run("mutool", ["show", path, "Root/AcroForm/XFA"])).toMatch(/stream/);
  expect(qpdfFieldValues(path)[HYBRID.field]).toBe(HYBRID.value);
  expect(withoutXfaNotice(pageProblems)).toEqual([]);
});

test("a hybrid XFA form flattens to one picture per page with its field value legible", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, formFixture("hybrid-xfa.pdf"), 2);
  await arrangePages(page, [1, 2]);
  await page.locator("#dropdown-toggle").click();
  await page.check("#flatten-checkbox");
  const { path } = await downloadExport(page);
  expect(qpdfCheck(path).status).toBe(0);
  const images = run("pdfimages", ["-list", path])
    .trim()
    .split("\n")
    .slice(2)
    .map((line) => line.trim().split(/\s+/)[0]);
  expect(images).toEqual(["1", "2"]);
  const info = run("pdfinfo", ["-f", "1", "-l", "2", path]);
  expect(info).toMatch(/Title:\s+Hybrid XFA form/);
  expect(info).toMatch(/Page\s+1 size:\s+612 x 792 pts/);
  expect(info).toMatch(/Page\s+2 size:\s+420 x 595 pts/);
  expect(qpdfFieldValues(path)).toEqual({});
  run("pdftoppm", ["-r", "100", "-f", "1", "-l", "1", "-png", "-singlefile", path, `${path}.page`]);
  expect(attempt("tesseract", [`${path}.page.png`, "-"]).stdout).toContain(HYBRID.value);
  const report = await page.evaluate(() => window.__QUILLSPAN_LAST_ENGINE_REPORTS.at(-1));
  expect(report).toMatchObject({ operation: "flatten", engineUsed: "editor-xfa-raster-flatten", status: "ok" });
  expect(withoutXfaNotice(pageProblems).filter((line) => !/\[PDF-ENGINE-REPORT\]/.test(line))).toEqual([]);
});

test("a purely dynamic XFA form is refused for flattening with a message, and nothing is saved", async ({ page }) => {
  await openDocument(page, formFixture("dynamic-xfa.pdf"), 1);
  await arrangePages(page, [1]);
  await page.locator("#dropdown-toggle").click();
  await page.check("#flatten-checkbox");
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  const dialogs = [];
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss();
  });
  await page.click("#save-btn");
  // The refusal is the alert's one sentence, followed by what it means.
  await expect.poll(() => dialogs).toEqual([expect.stringMatching(/dynamic XFA form.* Nothing was saved\.$/u)]);
  await expectDownloadIdle(page);
  expect(downloads).toBe(0);
});
