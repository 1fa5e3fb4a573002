// Helpers of the batch generation tests: a workflow set on the window as
// the sidebar would leave it, text boxes typed through the Text button, a
// run through `generateBatchPDFs` with its download kept, and the files of
// a ZIP archive read back.
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import JSZip from "jszip";
import { expect } from "./support/fixtures.mjs";

/** Types `text` into a new text box on page `num`; answers the record's id. */
export async function typeTextBox(page, text, num = 1) {
  await page.evaluate(
    (n) => document.querySelector(`#pdf-container .page[data-page-num="${n}"]`).scrollIntoView(),
    num,
  );
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  const box = page.locator(".annotation-text.editing");
  await box.waitFor();
  await page.keyboard.type(text);
  const id = await box.evaluate((node) => node.dataset.elementId);
  await page.keyboard.press("Escape");
  await page.mouse.click(5, 400);
  return id;
}

/**
 * Sets the workflow, the CSV table and the output choice on the page, as
 * the sidebar keeps them; output fields the page lacks are made.
 */
export async function setWorkflow(page, { steps, csv = null, pattern = "", mode = "separate" }) {
  await page.evaluate(
    ({ steps: list, csv: table, pattern: text, mode: chosen }) => {
      window.automationWorkflow = list.map((step) => ({ elementIds: [], ...step }));
      window.automationCSVData = table
        ? { headers: table.headers, rows: table.rows.map((values) => Object.assign(Object.create(null), values)) }
        : null;
      let field = document.getElementById("filename-template");
      if (!field) {
        field = document.createElement("input");
        field.id = "filename-template";
        field.hidden = true;
        document.body.append(field);
      }
      field.value = text;
      for (const value of ["separate", "combined"]) {
        let radio = document.querySelector(`input[name="output-mode"][value="${value}"]`);
        if (!radio) {
          radio = document.createElement("input");
          Object.assign(radio, { type: "radio", name: "output-mode", value, hidden: true });
          document.body.append(radio);
        }
        radio.checked = value === chosen;
      }
    },
    { steps, csv, pattern, mode },
  );
}

/** A Variables step holding `csv` and the parsed table for `setWorkflow`. */
export function variables(headers, rows) {
  const text = [headers.join(","), ...rows.map((values) => headers.map((header) => values[header]).join(","))].join(
    "\n",
  );
  return { step: { id: "step_vars", type: "add-variables", config: { csvData: text } }, csv: { headers, rows } };
}

/** Runs the workflow; answers {result, path, suggested} of the one download it must start. */
export async function runBatch(page, scratch, { timeout = 60_000 } = {}) {
  const downloadPromise = page.waitForEvent("download", { timeout });
  const result = await page.evaluate(() => window.__QUILLSPAN_TEST__.generateBatchPDFs());
  const download = await downloadPromise;
  const path = join(scratch, download.suggestedFilename());
  await download.saveAs(path);
  return { result, path, suggested: download.suggestedFilename() };
}

/** Unpacks the ZIP at `path`; answers the folder, its entry names in archive order and their storage methods. */
export async function unzip(path) {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-zip-"));
  const zip = await JSZip.loadAsync(readFileSync(path));
  const files = Object.values(zip.files).filter((entry) => !entry.dir);
  for (const entry of files) {
    const target = join(folder, entry.name);
    mkdirSync(dirname(target), { recursive: true });
    writeFileSync(target, await entry.async("nodebuffer"));
  }
  return { folder, files: files.map((entry) => entry.name) };
}

/** Expects the page to show the overlay no more and the run flag cleared. */
export async function expectRunFinished(page) {
  await expect(page.locator("#template-progress-overlay")).toHaveCount(0);
  expect(await page.evaluate(() => window.isGeneratingBatch)).toBe(false);
}
