// Page numbers, the watermark and the metadata in Chromium, read back from
// the exported file by pdftotext, pdfinfo and the inflated streams (mutool).
import { copyFileSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { decompressedBytes, downloadExport, expectDownloadIdle, openDocument, run } from "./export-helpers.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { sheetsPath } from "./pages-helpers.mjs";
import { OPEN_PASSWORD } from "../fixtures/documents/make-documents.mjs";

test.describe.configure({ timeout: 60_000 });

const scratch = mkdtempSync(join(tmpdir(), "quillspan-page-settings-"));

async function pageMenu(page, id) {
  await page.click("#page-dropdown-btn");
  await page.click(`#${id}`);
}

async function applyPageNumbers(page, { format, position, size }) {
  await pageMenu(page, "page-numbers-mode");
  await expect(page.locator("#page-numbers-modal")).toBeVisible();
  await page.selectOption("#page-number-format", format);
  await page.selectOption("#page-number-position", position);
  await page.fill("#page-number-size", size);
  await page.click("#page-numbers-apply");
  await expect(page.locator("#page-numbers-modal")).toBeHidden();
}

async function applyWatermark(page, { text, size = "48", opacity }) {
  await page.click("#watermark-mode");
  await expect(page.locator("#watermark-modal")).toBeVisible();
  await page.fill("#watermark-text", text);
  await page.fill("#watermark-size", size);
  await page.fill("#watermark-opacity", opacity);
  await page.click("#apply-watermark");
  await expect(page.locator("#watermark-modal")).toBeHidden();
}

const pageText = (path, n) => run("pdftotext", ["-f", String(n), "-l", String(n), "-layout", path, "-"]);

test("page numbers and a 30 % watermark reach every page of the export", async ({ page }) => {
  await openDocument(page, await sheetsPath(3), 3);
  const dialogs = recordDialogs(page);
  await applyPageNumbers(page, { format: "Page {n} of {total}", position: "bottom-right", size: "12" });
  expect(dialogs).toEqual(["Page numbers will be added when you save the PDF."]);
  await applyWatermark(page, { text: "DRAFT COPY", opacity: "30" });
  await expect(page.locator("#watermark-mode")).toHaveClass(/active/);
  await expect(page.locator("#pdf-container .watermark-overlay .watermark-text")).toHaveCount(3);
  const settings = await page.evaluate(() => ({
    numbers: { ...window.pageNumberSettings },
    watermark: { ...window.watermarkSettings },
  }));
  expect(settings.numbers).toEqual({
    enabled: true,
    format: "Page {n} of {total}",
    position: "bottom-right",
    fontSize: 12,
    startNumber: 1,
  });
  expect(settings.watermark).toMatchObject({
    enabled: true,
    text: "DRAFT COPY",
    fontSize: 48,
    opacity: 0.3,
    rotation: -45,
  });
  const { path } = await downloadExport(page, "numbered.pdf");
  await expectDownloadIdle(page);
  const second = pageText(path, 2);
  expect(second).toContain("Page 2 of 3");
  // pdftotext cuts the turned watermark into letters; read in content order without blanks.
  const raw = run("pdftotext", ["-raw", "-f", "2", "-l", "2", path, "-"]);
  expect(raw.replace(/\s+/g, "")).toContain("DRAFTCOPY");
  expect(second).not.toContain("Page 1 of 3");
  expect(pageText(path, 3)).toContain("Page 3 of 3");
  // The watermark graphics state: fill opacity 0.3 (pdf-lib writes ".3").
  expect(decompressedBytes(path)).toMatch(/\/ca 0?\.3\b/);
});

test("a size of 0 and an opacity of 150 % are clamped to the dialogs' ranges", async ({ page }) => {
  await openDocument(page, await sheetsPath(2), 2);
  recordDialogs(page);
  await applyPageNumbers(page, { format: "{n}", position: "top-left", size: "0" });
  await applyWatermark(page, { text: "OPAQUE", size: "5", opacity: "150" });
  const settings = await page.evaluate(() => ({
    size: window.pageNumberSettings.fontSize,
    watermark: { ...window.watermarkSettings },
  }));
  expect(settings).toEqual({ size: 8, watermark: expect.objectContaining({ fontSize: 12, opacity: 1 }) });
  const { path } = await downloadExport(page, "clamped.pdf");
  await expectDownloadIdle(page);
  const streams = decompressedBytes(path);
  const alphas = [...streams.matchAll(/\/ca ([\d.]+)/g)].map((match) => Number(match[1]));
  expect(alphas.length).toBeGreaterThan(0);
  expect(Math.max(...alphas)).toBeLessThanOrEqual(1);
  // The page number is drawn (size 8) and readable.
  expect(pageText(path, 2)).toMatch(/^\s*2\b/m);
});

test("the watermark preview follows the zoom, and Remove takes it away", async ({ page }) => {
  await openDocument(page, await sheetsPath(1), 1);
  await applyWatermark(page, { text: "ZOOMED", size: "30", opacity: "50" });
  const sizeAt = () => page.evaluate(() => parseFloat(document.querySelector(".watermark-text").style.fontSize));
  expect(await sizeAt()).toBeCloseTo(((30 * 96) / 72) * (await page.evaluate(() => window.currentZoom)), 3);
  const before = await sizeAt();
  const zoom = await page.evaluate(() => window.currentZoom);
  await page.evaluate((target) => {
    window.currentZoom = target;
    window.__QUILLSPAN_TEST__.updateZoom(false);
  }, zoom * 2);
  await expect.poll(sizeAt).toBeCloseTo(before * 2, 3);
  await page.click(".watermark-text");
  await expect(page.locator("#watermark-modal")).toBeVisible();
  await expect(page.locator("#watermark-text")).toHaveValue("ZOOMED");
  await expect(page.locator("#watermark-opacity")).toHaveValue("50");
  await page.click("#remove-watermark");
  await expect(page.locator(".watermark-overlay")).toHaveCount(0);
  await expect(page.locator("#watermark-mode")).not.toHaveClass(/active/);
  expect(await page.evaluate(() => ({ ...window.watermarkSettings }))).toMatchObject({ enabled: false, text: "" });
});

test("metadata: keywords stored trimmed, shown by pdfinfo, and the editor's reset drops it in place", async ({
  page,
}) => {
  const source = join(scratch, "meta.pdf");
  copyFileSync(await sheetsPath(2), source);
  await openDocument(page, source, 2);
  const dialogs = recordDialogs(page);
  await pageMenu(page, "metadata-mode");
  await expect(page.locator("#metadata-modal")).toBeVisible();
  await page.fill("#metadata-title", "Quarterly Report");
  await page.fill("#metadata-author", "Ada Lovelace");
  await page.fill("#metadata-subject", "Numbers");
  await page.fill("#metadata-keywords", " alpha , , beta ");
  await page.click("#metadata-save");
  await expect.poll(() => dialogs).toEqual(["Metadata updated successfully."]);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.storedMetadata)).toEqual({
    title: "Quarterly Report",
    author: "Ada Lovelace",
    subject: "Numbers",
    keywords: ["alpha", "beta"],
  });
  const { path } = await downloadExport(page, "meta-out.pdf");
  await expectDownloadIdle(page);
  const info = run("pdfinfo", [path]);
  expect(info).toMatch(/Title:\s+Quarterly Report\n/);
  expect(info).toMatch(/Author:\s+Ada Lovelace\n/);
  expect(info).toMatch(/Keywords:\s+alpha beta\n/);
  const objects = await page.evaluate(() => [window.pageNumberSettings, window.watermarkSettings]);
  await page.evaluate(() => {
    window.__settings = [window.pageNumberSettings, window.watermarkSettings];
    window.__QUILLSPAN_TEST__.resetEditor();
  });
  expect(
    await page.evaluate(() => ({
      metadata: window.__QUILLSPAN_TEST__.storedMetadata,
      same: window.__settings[0] === window.pageNumberSettings && window.__settings[1] === window.watermarkSettings,
    })),
  ).toEqual({ metadata: null, same: true });
  expect(objects).toHaveLength(2);
});

test("metadata on a document opened with its password is written into its decrypted bytes", async ({ page }) => {
  await openEditorWithPassword(page);
  const dialogs = recordDialogs(page);
  await pageMenu(page, "metadata-mode");
  await expect(page.locator("#metadata-modal")).toBeVisible();
  await page.fill("#metadata-title", "Locked title");
  await page.click("#metadata-save");
  await expect.poll(() => dialogs).toEqual(["Metadata updated successfully."]);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.storedMetadata?.title)).toBe("Locked title");
  const bytes = Buffer.from(await page.evaluate(() => Array.from(window.decryptedPdfData)));
  const path = join(scratch, "locked-metadata.pdf");
  writeFileSync(path, bytes);
  expect(run("qpdf", ["--show-encryption", path])).toMatch(/File is not encrypted/);
  expect(run("pdfinfo", [path])).toMatch(/Title:\s+Locked title\n/);
  expect(run("pdftotext", [path, "-"])).toContain("Two page 1 of 2");
});

async function openEditorWithPassword(page) {
  await page.goto("/index.html");
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  await chooseFiles(page, [fixture("password.pdf")]);
  await page.fill("#pdf-open-password", OPEN_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 2);
}
