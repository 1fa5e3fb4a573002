// The Inspect & Codes dialog in Chromium: codes read from the rendered
// pages against zbarimg's reading of the same page, a QR code added to the
// page that survives the export, the prompts' refusals, the form answers,
// an imported file shown as text, the recognised blocks, and a result
// saved as JSON.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { fixture } from "./open-helpers.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, rgb } = require("pdf-lib-plus-encrypt");
const QRCode = require("qrcode");
const JsBarcode = require("jsbarcode");

const QR_TEXT = "https://example.org/invoice?id=42";
const BAR_TEXT = "QS-2026-0042";

// A page with one QR code drawn twice (apart, not side by side) and a
// CODE128 barcode drawn as bars.
async function codesDocument() {
  const doc = await PDFDocument.create();
  const page = doc.addPage([612, 792]);
  const qr = await doc.embedPng(await QRCode.toBuffer(QR_TEXT, { width: 300, margin: 2 }));
  page.drawImage(qr, { x: 40, y: 520, width: 200, height: 200 });
  page.drawImage(qr, { x: 360, y: 280, width: 200, height: 200 });
  const target = {};
  JsBarcode(target, BAR_TEXT, { format: "CODE128" });
  const bits = target.encodings.map((encoding) => encoding.data).join("");
  [...bits].forEach((bit, index) => {
    if (bit === "1") page.drawRectangle({ x: 60 + index * 2, y: 80, width: 2, height: 90, color: rgb(0, 0, 0) });
  });
  return writeScratch(await doc.save(), "codes.pdf");
}

function zbarOfPage(pdf, stem = "zbar-page") {
  const base = writeScratch(Buffer.alloc(0), stem);
  execFileSync("pdftoppm", ["-r", "100", "-png", "-singlefile", pdf, base]);
  return execFileSync("zbarimg", ["--quiet", "--raw", `${base}.png`], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  })
    .split("\n")
    .filter((line) => line !== "");
}

async function openTools(page) {
  await page.click("#page-dropdown-btn");
  await page.click("#document-tools-mode");
  await expect(page.locator("#document-tools-modal")).toBeVisible();
}

const tool = (page, name) => page.locator(`[data-document-tool="${name}"]`);
const status = (page) => page.locator("#document-tools-status");
const output = async (page) => JSON.parse(await page.locator("#document-tools-output").textContent());

test("Scan Codes finds the QR code twice and the barcode, as zbarimg reads the page", async ({ page }) => {
  const path = await codesDocument();
  await openDocument(page, path, 1);
  await openTools(page);
  await tool(page, "scan-codes").click();
  await expect(status(page)).toHaveText("Found 3 codes.");
  const report = await output(page);
  expect(report.engine).toBe("ZXing + rendered PDF canvas");
  expect(report.warnings).toEqual([]);
  expect(report.codes.map((code) => code.text).sort()).toEqual(zbarOfPage(path).sort());
  expect(report.codes.map((code) => `${code.page} ${code.format}`).sort()).toEqual([
    "1 CODE_128",
    "1 QR_CODE",
    "1 QR_CODE",
  ]);

  // The result is saved as indented JSON with a final line feed.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#document-tools-download")]);
  expect(download.suggestedFilename()).toBe("quillspan-codes.json");
  const saved = readFileSync(await download.path(), "utf8");
  expect(saved).toBe(`${JSON.stringify(report, null, 2)}\n`);
});

test("an added QR code survives the export and reads back exactly; blank and cancelled prompts add nothing", async ({
  page,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await openTools(page);
  const answers = ["   ", null, "Quillspan QR ✓ 42"];
  page.on("dialog", (dialog) => {
    const answer = answers.shift();
    if (answer === null) dialog.dismiss();
    else dialog.accept(answer);
  });
  await tool(page, "qr").click();
  await expect(status(page)).toHaveText("QR code value is required.");
  await tool(page, "qr").click();
  await expect(status(page)).toBeHidden();
  await tool(page, "qr").click();
  await expect(status(page)).toHaveText("QR code added to the current page.");
  await page.click("#document-tools-close");
  const { path } = await downloadExport(page, "with-qr.pdf");
  expect(zbarOfPage(path, "qr-export")).toEqual(["Quillspan QR ✓ 42"]);
});

test("QR codes just added are found by Scan Codes at once, page by page, as zbarimg reads the exported pages", async ({
  page,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await openTools(page);
  const answers = ["Added QR 7", "Second QR on page 2"];
  page.on("dialog", (dialog) => dialog.accept(answers.shift()));
  await tool(page, "scan-codes").click();
  await expect(status(page)).toHaveText("Found 0 codes.");
  await tool(page, "qr").click();
  await expect(status(page)).toHaveText("QR code added to the current page.");
  // The second goes on page 2: its thumbnail made the active one.
  await page.click("#document-tools-close");
  await page.evaluate(() => document.querySelector('#preview-pane .preview-item[data-page-num="2"]').click());
  await expect(page.locator('#preview-pane .preview-item[data-page-num="2"]')).toHaveClass(/\bactive\b/);
  await openTools(page);
  await tool(page, "qr").click();
  await expect(status(page)).toHaveText("QR code added to the current page.");
  await tool(page, "scan-codes").click();
  await expect(status(page)).toHaveText("Found 2 codes.");
  const report = await output(page);
  expect(report.codes.map((code) => `${code.page} ${code.format} ${code.text}`)).toEqual([
    "1 QR_CODE Added QR 7",
    "2 QR_CODE Second QR on page 2",
  ]);
  expect(report.warnings).toEqual([]);
  await page.click("#document-tools-close");
  const { path } = await downloadExport(page, "with-codes.pdf");
  const base = writeScratch(Buffer.alloc(0), "codes-export");
  execFileSync("pdftoppm", ["-r", "100", "-png", path, base]);
  const read = [1, 2].map((number) =>
    execFileSync("zbarimg", ["--quiet", "--raw", `${base}-${number}.png`], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    }).trim(),
  );
  expect(read).toEqual(report.codes.map((code) => code.text));
});

test("form answers, an imported file shown as text, and the recognised blocks", async ({ page }) => {
  await openDocument(page, fixture("form-text-field.pdf"), 1);
  await openTools(page);
  await tool(page, "forms").click();
  await expect(status(page)).toHaveText(/^Found 1 form field\.$/);
  const inspection = await output(page);
  const [field] = inspection.fields;
  await tool(page, "form-schema").click();
  await expect(status(page)).toHaveText("Form JSON Schema is ready to download.");
  expect(Object.keys((await output(page)).properties)).toEqual([field.name]);

  const hostile = '<img src=x onerror="window.__injected = true">';
  const file = writeScratch(JSON.stringify({ [field.name]: hostile, "No such field": "x" }), "values.json");
  const chooser = page.waitForEvent("filechooser");
  await tool(page, "form-import").click();
  await expect(status(page)).toHaveText("Choose a form-values JSON file.");
  await (await chooser).setFiles(file);
  await expect(status(page)).toHaveText("Updated 1 field. Save the PDF to persist them.");
  const imported = await output(page);
  expect(imported.updated).toEqual([field.name]);
  expect(imported.skipped).toEqual([{ name: "No such field", reason: "unknown_field" }]);
  // Files far past any form's values are refused with a sentence, the values kept.
  for (const [name, bytes, sentence] of [
    [
      "too-large.json",
      Buffer.alloc(8 * 1024 * 1024 + 1, 0x20),
      "The file is larger than 8 MB, far more than the values of a form.",
    ],
    [
      "too-deep.json",
      "[".repeat(2_000_000) + "]".repeat(2_000_000),
      "The file nests its values too deeply to be form values.",
    ],
  ]) {
    const refusedChooser = page.waitForEvent("filechooser");
    await tool(page, "form-import").click();
    await (await refusedChooser).setFiles(writeScratch(bytes, name));
    await expect(status(page)).toHaveText(sentence);
  }
  await tool(page, "form-values").click();
  expect((await output(page))[field.name]).toBe(hostile);
  await expect(page.locator("#document-tools-output img")).toHaveCount(0);
  expect(await page.evaluate(() => window.__injected)).toBeUndefined();

  await page.evaluate(async () => {
    const { elementMaps } = await import("/js/elements/element-maps.js");
    elementMaps.ocrTextBlocks.set(1, [
      { text: "one", confidence: 0.9, bounds: [0, 0, 0.5, 0.1] },
      { text: "two", confidence: 0.8, bounds: [0, 0.2, 0.5, 0.1] },
    ]);
  });
  await tool(page, "ocr-blocks").click();
  await expect(status(page)).toHaveText("Collected 2 OCR blocks.");
  expect((await output(page)).pages.map(({ page: number, blocks }) => [number, blocks.length])).toEqual([[1, 2]]);
});

test("without a document the code actions say what is missing", async ({ page }) => {
  await page.goto("/index.html");
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  await page.evaluate(() => (document.getElementById("document-tools-modal").style.display = "flex"));
  await tool(page, "scan-codes").click();
  await expect(status(page)).toHaveText("Load a PDF before scanning codes.");
  page.on("dialog", (dialog) => dialog.accept("value"));
  await tool(page, "barcode").click();
  await expect(status(page)).toHaveText("Load a PDF before inserting a code.");
  expect(await page.evaluate(() => Object.isFrozen(window.QuillspanEditorBridge))).toBe(true);
});
