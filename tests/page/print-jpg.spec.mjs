// Export JPG and Print in Chromium. The images are checked with
// ImageMagick's identify and compare against pdftoppm's rendering of the
// exported PDF; the print window receives the exported bytes, read back
// with pdfinfo and pdftotext.
import { copyFileSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument, run } from "./export-helpers.mjs";
import { fixture, recordDialogs, waitForPages, chooseFiles } from "./open-helpers.mjs";
import { deleteWithButton, sheetsPath } from "./pages-helpers.mjs";
import { failTheRebuild, REBUILD_FAILURE } from "./failing-export.mjs";
import { OPEN_PASSWORD } from "../fixtures/documents/make-documents.mjs";
import { A4, LEGAL, LETTER, longDocument, textDocument } from "../fixtures/documents/pdf-builders.mjs";
import { PDFLib } from "../node/export/support.mjs";

const { PDFDocument, rgb } = PDFLib;

test.describe.configure({ timeout: 60_000 });

const scratch = mkdtempSync(join(tmpdir(), "quillspan-jpg-tests-"));
const MIN_PSNR_DB = 30;

async function named(source, name) {
  const path = join(scratch, name);
  copyFileSync(source, path);
  return path;
}

async function pressExportJpg(page) {
  await page.click("#page-dropdown-btn");
  await page.click("#jpg-export-btn");
}

async function exportJpg(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), pressExportJpg(page)]);
  const path = join(scratch, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(path);
  return { path, name: download.suggestedFilename() };
}

// The exported PDF as generatePDF makes it for the images (no password).
async function exportedPdf(page, name) {
  const base64 = await page.evaluate(async () => {
    const { pdfBlob } = await window.generatePDF({ skipPassword: true });
    return window.__QUILLSPAN_TEST__.bytesToBase64(pdfBlob);
  });
  const path = join(scratch, name);
  writeFileSync(path, Buffer.from(base64, "base64"));
  return path;
}

const imageSize = (path) => run("identify", ["-format", "%w x %h %[colorspace]", path]).trim();

// PSNR in dB of `image` against page `n` of `pdf` rendered by pdftoppm at 150 dpi.
function psnrAgainstPoppler(image, pdf, n) {
  const prefix = join(scratch, `poppler-${Date.now()}-${n}`);
  run("pdftoppm", ["-r", "150", "-f", String(n), "-l", String(n), "-singlefile", "-png", pdf, prefix]);
  const result = run("sh", [
    "-c",
    'compare -metric PSNR "$1" "$2" null: 2>&1 || true',
    "compare",
    image,
    `${prefix}.png`,
  ]);
  const value = result.trim().split(/\s/)[0];
  return value === "inf" ? Infinity : Number(value);
}

// Page n of four Letter pages draws a black block at the n-th of four places (80 x 80 points each).
const blockBox = (n) => ({ x: 60 + (n - 1) * 130, y: 400, width: 80, height: 80 });

async function blocksDocument(name) {
  const doc = await PDFDocument.create();
  for (let n = 1; n <= 4; n++) doc.addPage([612, 792]).drawRectangle({ ...blockBox(n), color: rgb(0, 0, 0) });
  const path = join(scratch, name);
  writeFileSync(path, await doc.save());
  return path;
}

function unzipAll(zipPath) {
  const folder = mkdtempSync(join(scratch, "unzipped-"));
  run("unzip", ["-q", zipPath, "-d", folder]);
  return run("unzip", ["-Z1", zipPath])
    .trim()
    .split("\n")
    .map((entry) => ({ entry, path: join(folder, entry) }));
}

// The mean brightness (0 dark to 1 white) of a box given in PDF points on a 150 dpi image of a Letter page.
function meanInPointBox(image, { x, y, width, height }) {
  const scale = 150 / 72;
  const crop = `${Math.round(width * scale)}x${Math.round(height * scale)}+${Math.round(x * scale)}+${Math.round((792 - y - height) * scale)}`;
  return Number(
    run("convert", [image, "-crop", crop, "+repage", "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"]),
  );
}

test("a Letter page gives one 1275 x 1650 JPEG close to pdftoppm's rendering, with its form field drawn", async ({
  page,
}) => {
  await openDocument(page, await named(fixture("form-text-field.pdf"), "letter.pdf"), 1);
  const pdf = await exportedPdf(page, "letter-exported.pdf");
  const { path, name } = await exportJpg(page);
  // The toast hides after a few seconds: judged before the slower image checks.
  await expect(page.locator(".toast.success .toast-body")).toHaveText("Saved 1 JPG image.");
  await expect(page.locator(".toast.success .toast-title")).toHaveText("PDF to JPG");
  expect(name).toBe("letter_p1.jpg");
  expect(run("identify", ["-format", "%m", path])).toBe("JPEG");
  expect(imageSize(path)).toBe("1275 x 1650 sRGB");
  expect(Number(run("identify", ["-format", "%Q", path]))).toBe(90);
  expect(psnrAgainstPoppler(path, pdf, 1)).toBeGreaterThanOrEqual(MIN_PSNR_DB);
  // The field's value "Prefilled" is drawn inside the field's box (x 72, y 600, 300 x 28 points).
  expect(meanInPointBox(path, { x: 76, y: 604, width: 80, height: 20 })).toBeLessThan(0.97);
});

test("three pages after deleting one give a ZIP of the remaining pages in view order", async ({ page }) => {
  await openDocument(page, await blocksDocument("sheets.pdf"), 4);
  await deleteWithButton(page, 2);
  await expect(page.locator("#pdf-container .page")).toHaveCount(3);
  const pdf = await exportedPdf(page, "sheets-exported.pdf");
  const { path, name } = await exportJpg(page);
  await expect(page.locator(".toast.success .toast-body")).toHaveText("Saved 3 JPG images (ZIP).");
  expect(name).toBe("sheets_jpg.zip");
  const images = unzipAll(path);
  expect(images.map((image) => image.entry)).toEqual(["sheets_p1.jpg", "sheets_p2.jpg", "sheets_p3.jpg"]);
  for (const [index, image] of images.entries()) {
    expect(imageSize(image.path)).toBe("1275 x 1650 sRGB");
    expect(psnrAgainstPoppler(image.path, pdf, index + 1)).toBeGreaterThanOrEqual(MIN_PSNR_DB);
  }
  // Image n shows the block of original page 1, 3, 4 in turn, and no other block.
  images.forEach((image, index) => {
    const shown = [1, 3, 4][index];
    for (let block = 1; block <= 4; block++) {
      const mean = meanInPointBox(image.path, blockBox(block));
      if (block === shown) expect(mean, `image ${index + 1}, block ${block}`).toBeLessThan(0.1);
      else expect(mean, `image ${index + 1}, block ${block}`).toBeGreaterThan(0.9);
    }
  });
  // No font file was embedded, so neither export loaded the font library (a few hundred milliseconds).
  expect(await page.evaluate(() => Object.getOwnPropertyDescriptor(window, "fontkit")?.get?.lazyLibrary)).toBe(true);
});

// The export draws page after page into the same canvas: each image has its
// own page's size and nothing of the page drawn before it.
test("pages of different sizes each give an image of their own size and content", async ({ page }) => {
  const sizes = [LETTER, [842, 595], LEGAL, A4];
  const source = join(scratch, "mixed.pdf");
  writeFileSync(source, await textDocument("Mixed", sizes));
  await openDocument(page, source, sizes.length);
  const pdf = await exportedPdf(page, "mixed-exported.pdf");
  const { path } = await exportJpg(page);
  const images = unzipAll(path);
  expect(images.map((image) => imageSize(image.path))).toEqual([
    "1275 x 1650 sRGB",
    "1755 x 1240 sRGB",
    "1275 x 2100 sRGB",
    "1241 x 1754 sRGB",
  ]);
  for (const [index, image] of images.entries()) {
    expect(psnrAgainstPoppler(image.path, pdf, index + 1), `page ${index + 1}`).toBeGreaterThanOrEqual(MIN_PSNR_DB);
  }
});

// The export behind the images reads every page's text only to place edited
// spans: a stand-in for the open document counts the pages it is asked for.
test("the export reads no page text without an edited span, and does with one", async ({ page }) => {
  await openDocument(page, await named(await sheetsPath(3), "text-reads.pdf"), 3);
  await page.waitForSelector('#pdf-container .page[data-original-page="1"] .textLayer [data-span-id]');
  const readsWith = (markFirstSpan) =>
    page.evaluate(async (mark) => {
      const pdf = window.currentPdf;
      let reads = 0;
      const counting = {
        numPages: pdf.numPages,
        getPage: (n) => {
          reads += 1;
          return pdf.getPage(n);
        },
      };
      const span = document.querySelector('#pdf-container .page[data-original-page="1"] .textLayer [data-span-id]');
      if (mark) span.setAttribute("data-edited", "true");
      const list = await window.__QUILLSPAN_TEST__.processEditedSpans(counting);
      span.removeAttribute("data-edited");
      return { reads, listed: list.length };
    }, markFirstSpan);
  expect(await readsWith(false)).toEqual({ reads: 0, listed: 0 });
  expect(await readsWith(true)).toEqual({ reads: 3, listed: 1 });
});

// Thumbnails render one per idle period after a load; an export started
// right after the load pauses them, so it does not take turns with them.
test("an export right after a load draws no thumbnail until its images are made", async ({ page }) => {
  const path = join(scratch, "long.pdf");
  writeFileSync(path, await longDocument(60));
  await openDocument(page, path, 60);
  const [download, waiting] = await Promise.all([
    page.waitForEvent("download"),
    page.evaluate(() => {
      const overlay = document.getElementById("loading-overlay");
      const seen = { drawnWhileExporting: 0, exporting: false };
      window.__thumbnailsSeen = seen;
      new MutationObserver(() => {
        seen.exporting = overlay.style.display !== "none";
      }).observe(overlay, { attributes: true, attributeFilter: ["style"] });
      new MutationObserver((records) => {
        if (seen.exporting) seen.drawnWhileExporting += records.length;
      }).observe(document.getElementById("preview-pane"), {
        subtree: true,
        attributes: true,
        attributeFilter: ["width"],
      });
      document.getElementById("jpg-export-btn").click();
      return [...document.querySelectorAll(".preview-item canvas")].filter((canvas) => canvas.width === 120).length;
    }),
  ]);
  expect(download.suggestedFilename()).toBe("long_jpg.zip");
  expect(waiting, "thumbnails still waiting to render when the export started").toBeGreaterThan(0);
  expect(await page.evaluate(() => window.__thumbnailsSeen.drawnWhileExporting)).toBe(0);
  // Once the images are made the thumbnails go on.
  await expect
    .poll(
      () =>
        page.evaluate(
          () => [...document.querySelectorAll(".preview-item canvas")].filter((canvas) => canvas.width === 120).length,
        ),
      { timeout: 30_000 },
    )
    .toBe(0);
});

async function openProtected(page) {
  await page.goto("/index.html");
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  await chooseFiles(page, [fixture("password.pdf")]);
  await page.fill("#pdf-open-password", OPEN_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 2);
}

test("a failed export falls back to the open file and says the images lack the edits", async ({ page }) => {
  await openProtected(page);
  await failTheRebuild(page);
  // An edit that is no removal: the export must rebuild the document for it.
  await page.evaluate(() => window.pageRotations.set(1, 90));
  const { path, name } = await exportJpg(page);
  expect(name).toBe("password_jpg.zip");
  expect(unzipAll(path).map((image) => image.entry)).toEqual(["password_p1.jpg", "password_p2.jpg"]);
  const toast = page.locator(".toast.warning");
  await expect(toast.locator(".toast-body")).toHaveText(
    "Saved 2 JPG images (ZIP). The edits could not be exported, so the images show the file without the edits.",
  );
  await expect(page.locator(".toast.success")).toHaveCount(0);
});

test("with a redaction pending, a failed export stops the images and names its error", async ({ page }) => {
  await openProtected(page);
  await failTheRebuild(page);
  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  await page.evaluate(() => window.blackBoxes.set(1, [{ id: "box-1", x: 50, y: 50, width: 100, height: 20 }]));
  await pressExportJpg(page);
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0]).toBe(`Failed to convert to JPG: ${REBUILD_FAILURE}`);
  await expect(page.locator("#loading-overlay")).toBeHidden();
  expect(downloads).toBe(0);
});

test("Print opens the exported PDF in a new window and calls its print dialog after it loaded", async ({ page }) => {
  await openDocument(page, await named(await sheetsPath(3), "print.pdf"), 3);
  await page.evaluate(() => document.querySelector('.page[data-page-num="2"]').scrollIntoView());
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  await page.waitForSelector(".annotation-text.editing");
  await page.keyboard.type("PRINTED-TEXT-BOX");
  await page.mouse.click(5, 790);
  // A stand-in for the new window: records its address, when it loaded and when print was called.
  await page.evaluate(() => {
    window.__printed = { url: null, loadedAt: 0, printedAt: 0 };
    window.open = (url, target) => {
      window.__printed.url = url;
      window.__printed.target = target;
      const fake = new EventTarget();
      fake.print = () => {
        window.__printed.printedAt = performance.now();
      };
      setTimeout(() => {
        window.__printed.loadedAt = performance.now();
        fake.dispatchEvent(new Event("load"));
      }, 50);
      return fake;
    };
  });
  await page.click("#page-dropdown-btn");
  await page.click("#print-mode");
  await expect.poll(() => page.evaluate(() => window.__printed.printedAt), { timeout: 20_000 }).toBeGreaterThan(0);
  const printed = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch(window.__printed.url)).arrayBuffer());
    return { ...window.__printed, base64: await window.__QUILLSPAN_TEST__.bytesToBase64(bytes) };
  });
  expect(printed.url).toMatch(/^blob:/);
  expect(printed.target).toBe("_blank");
  expect(printed.printedAt - printed.loadedAt).toBeGreaterThanOrEqual(490);
  const path = join(scratch, "printed.pdf");
  writeFileSync(path, Buffer.from(printed.base64, "base64"));
  expect(run("pdfinfo", [path])).toMatch(/Pages:\s+3\n/);
  expect(run("pdftotext", ["-f", "2", "-l", "2", path, "-"])).toContain("PRINTED-TEXT-BOX");
  await expect(page.locator("#loading-overlay")).toBeHidden();
});

test("Print of a protected document hands the window the protected bytes", async ({ page }) => {
  await openDocument(page, await named(await sheetsPath(2), "locked.pdf"), 2);
  await page.click("#lock-mode");
  await page.fill("#pdf-password", "print pass");
  await page.click("#apply-password");
  await page.evaluate(() => {
    window.open = (url) => {
      window.__printedUrl = url;
      return new EventTarget();
    };
  });
  await page.click("#page-dropdown-btn");
  await page.click("#print-mode");
  await page.waitForFunction(() => typeof window.__printedUrl === "string", null, { timeout: 20_000 });
  const base64 = await page.evaluate(async () =>
    window.__QUILLSPAN_TEST__.bytesToBase64(await (await fetch(window.__printedUrl)).arrayBuffer()),
  );
  const path = join(scratch, "printed-locked.pdf");
  writeFileSync(path, Buffer.from(base64, "base64"));
  expect(run("sh", ["-c", 'pdfinfo "$1" >/dev/null 2>&1; echo $?', "pdfinfo", path]).trim()).not.toBe("0");
  expect(run("pdftotext", ["-upw", "print pass", path, "-"])).toContain("Sheet page 2 of 2");
});

test("a refused print window is alerted", async ({ page }) => {
  await openDocument(page, await named(await sheetsPath(1), "refused.pdf"), 1);
  const dialogs = recordDialogs(page);
  await page.evaluate(() => {
    window.open = () => null;
  });
  await page.click("#page-dropdown-btn");
  await page.click("#print-mode");
  await expect.poll(() => dialogs).toEqual(["Error preparing PDF for printing: the print window could not be opened."]);
});

test("a print export failure is alerted", async ({ page }) => {
  await openProtected(page);
  await failTheRebuild(page);
  const dialogs = recordDialogs(page);
  await page.click("#page-dropdown-btn");
  await page.click("#print-mode");
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0]).toBe(`Error preparing PDF for printing: ${REBUILD_FAILURE}`);
  await expect(page.locator("#loading-overlay")).toBeHidden();
});
