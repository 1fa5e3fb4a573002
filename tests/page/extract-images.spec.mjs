// Extract Images in Chromium: the dialog, the counts alerted, the saved
// files' names, and their pixels against poppler's pdfimages -png, judged
// with ImageMagick's compare.
import { mkdtempSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument, run } from "./export-helpers.mjs";
import { failTheRebuild, REBUILD_FAILURE } from "./failing-export.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { OPEN_PASSWORD } from "../fixtures/documents/make-documents.mjs";
import { imageDocument, jpegPages } from "../fixtures/conversions/image-documents.mjs";

test.describe.configure({ timeout: 60_000 });

const scratch = mkdtempSync(join(tmpdir(), "quillspan-extract-images-"));
let fixturePath = null;

async function imagesFixture() {
  if (!fixturePath) {
    fixturePath = join(scratch, "Pictures.pdf");
    writeFileSync(fixturePath, await imageDocument());
  }
  return fixturePath;
}

async function openExtractDialog(page) {
  await page.click("#page-dropdown-btn");
  await page.click("#extract-images-mode");
  await expect(page.locator("#extract-images-modal")).toBeVisible();
}

async function extract(page, { pages = null, format = null } = {}) {
  await openExtractDialog(page);
  if (pages !== null) await page.fill("#extract-images-pages", pages);
  if (format) await page.selectOption("#extract-images-format", format);
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("button", { name: "Extract", exact: true }).click(),
  ]);
  const path = join(scratch, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(path);
  return { path, name: download.suggestedFilename() };
}

function unzip(zipPath) {
  const folder = mkdtempSync(join(scratch, "unzipped-"));
  run("unzip", ["-q", zipPath, "-d", folder]);
  return { folder, entries: run("unzip", ["-Z1", zipPath]).trim().split("\n") };
}

const absoluteError = (a, b) =>
  Number(run("sh", ["-c", 'compare -metric AE "$1" "$2" null: 2>&1 || true', "compare", a, b]).trim().split(/\s/)[0]);

test("the dialog, the counts and names, and pixels equal to pdfimages -png", async ({ page }) => {
  const source = await imagesFixture();
  const dialogs = recordDialogs(page);
  await openDocument(page, source, 3);
  await openExtractDialog(page);
  const modal = page.locator("#extract-images-modal");
  await expect(modal).toContainText("Normal and inline images are included; reused images are exported once.");
  await expect(modal).toContainText("This document has 3 pages.");
  await expect(page.locator("#extract-images-pages")).toHaveValue("all");
  await expect(page.locator("#extract-images-pages")).toHaveAttribute("placeholder", "all or 1-3, 5");
  await page.getByRole("button", { name: "Cancel" }).click();
  await expect(modal).toHaveCount(0);

  const { path, name } = await extract(page);
  expect(name).toBe("Pictures_images.zip");
  const listed = run("pdfimages", ["-list", source])
    .split("\n")
    .slice(2)
    .filter((line) => line.trim().split(/\s+/)[2] === "image");
  await expect.poll(() => dialogs.length).toBe(1);
  // Occurrences as poppler lists them (its soft mask row aside).
  expect(dialogs[0].split("\n")).toEqual([
    `Exported 5 of ${listed.length} image occurrence(s).`,
    "2 duplicate(s) omitted.",
  ]);
  const { folder, entries } = unzip(path);
  expect(entries.sort()).toEqual([
    "Pictures_image_p1_1.png",
    "Pictures_image_p1_2.png",
    "Pictures_image_p1_3.png",
    "Pictures_image_p2_1.png",
    "Pictures_image_p2_2.png",
  ]);
  const poppler = mkdtempSync(join(scratch, "poppler-"));
  run("pdfimages", ["-png", source, join(poppler, "img")]);
  const theirs = readdirSync(poppler)
    .sort()
    .map((file) => join(poppler, file));
  // pdfimages order: opaque PNG x 3, alpha PNG colour, its mask, JPEG, one-bit, inline.
  expect(absoluteError(join(folder, "Pictures_image_p1_1.png"), theirs[0])).toBe(0);
  expect(absoluteError(join(folder, "Pictures_image_p2_1.png"), theirs[6])).toBe(0);
  expect(absoluteError(join(folder, "Pictures_image_p2_2.png"), theirs[7])).toBe(0);
  // The alpha channel equals the soft mask; colour where the pixel is opaque.
  const alpha = join(folder, "Pictures_image_p1_2.png");
  const alphaOnly = join(scratch, "alpha.png");
  run("convert", [alpha, "-alpha", "extract", alphaOnly]);
  expect(absoluteError(alphaOnly, theirs[4])).toBe(0);
  const opaqueMine = join(scratch, "opaque-mine.png");
  const opaqueTheirs = join(scratch, "opaque-theirs.png");
  run("convert", [
    alpha,
    "-alpha",
    "on",
    "-channel",
    "A",
    "-threshold",
    "99.9%",
    "+channel",
    "-background",
    "black",
    "-alpha",
    "remove",
    opaqueMine,
  ]);
  run("convert", [
    theirs[3],
    theirs[4],
    "-alpha",
    "off",
    "-compose",
    "CopyOpacity",
    "-composite",
    "-channel",
    "A",
    "-threshold",
    "99.9%",
    "+channel",
    "-background",
    "black",
    "-alpha",
    "remove",
    opaqueTheirs,
  ]);
  expect(absoluteError(opaqueMine, opaqueTheirs)).toBe(0);
  // JPEG pixels within 2 % (fuzz) of poppler's decoding.
  const jpegDiff = Number(
    run("sh", [
      "-c",
      'compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 || true',
      "compare",
      join(folder, "Pictures_image_p1_3.png"),
      theirs[5],
    ])
      .trim()
      .split(/\s/)[0],
  );
  expect(jpegDiff).toBeLessThanOrEqual(Math.ceil(64 * 48 * 0.02));
});

test("a range as JPEG in a ZIP; one image saved directly; no images in the selected pages", async ({ page }) => {
  const source = await imagesFixture();
  const dialogs = recordDialogs(page);
  await openDocument(page, source, 3);
  const ranged = await extract(page, { pages: "2-3, 7", format: "jpg" });
  expect(ranged.name).toBe("Pictures_images.zip");
  const { folder, entries } = unzip(ranged.path);
  expect(entries.sort()).toEqual(["Pictures_image_p2_1.jpg", "Pictures_image_p2_2.jpg"]);
  expect(run("identify", ["-format", "%m %w x %h", join(folder, "Pictures_image_p2_2.jpg")]).trim()).toBe("JPEG 4 x 2");
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0]).toBe("Exported 2 of 2 image occurrence(s).");
  await openExtractDialog(page);
  await page.fill("#extract-images-pages", "3");
  await page.getByRole("button", { name: "Extract", exact: true }).click();
  await expect.poll(() => dialogs.length).toBe(2);
  expect(dialogs[1]).toBe("No images found in the selected pages.");

  const report = join(scratch, "Report.PDF");
  writeFileSync(report, await jpegPages(1, 30, 20));
  await openDocument(page, report, 1);
  const single = await extract(page);
  expect(single.name).toBe("Report_image_p1_1.png");
  expect(run("identify", ["-format", "%m %w x %h", single.path]).trim()).toBe("PNG 30 x 20");
});

test("the published functions: bytes to files, an encoder asked for JPEG that answers PNG, a loader that never resolves", async ({
  page,
}) => {
  const source = await imagesFixture();
  await openDocument(page, source, 3);
  const bytes = [...(await imageDocument())];
  const outcome = await page.evaluate(async (data) => {
    const result = await window.__QUILLSPAN_TEST__.extractImagesFromPdfBytes(new Uint8Array(data), "1", "png");
    const types = result.images.map((entry) => entry.blob.type);
    // A canvas whose encoder falls back to PNG for a JPEG request: a failure, not a .jpg of PNG bytes.
    const original = OffscreenCanvas.prototype.convertToBlob;
    OffscreenCanvas.prototype.convertToBlob = function () {
      return original.call(this, { type: "image/png" });
    };
    const fallback = await window.createImageBlobFromRef(
      { width: 1, height: 1, data: new Uint8ClampedArray([1, 2, 3, 255]) },
      "jpg",
    );
    OffscreenCanvas.prototype.convertToBlob = original;
    // One-bit pixels still packed eight to a byte have no layout the encoder takes.
    const packed = await window.createImageBlobFromRef({ width: 8, height: 8, data: new Uint8Array(8) }, "png");
    const gray = await window.createImageBlobFromRef({ width: 2, height: 1, data: new Uint8Array([0, 255]) }, "png");
    const never = {
      async getOperatorList() {
        return { fnArray: [85, 85], argsArray: [["img_never"], ["img_now"]] };
      },
      objs: {
        get(id, callback) {
          if (id === "img_now") callback({ width: 1, height: 1, data: new Uint8Array([5, 6, 7]) });
        },
      },
      commonObjs: { get() {} },
    };
    const started = performance.now();
    const late = await window.extractDecodedPdfImages(async () => never, [1], {
      paintImageXObject: 85,
      paintInlineImageXObject: 86,
    });
    return {
      found: result.found,
      duplicates: result.duplicates,
      types,
      fallback,
      packed,
      gray: gray?.type,
      late,
      seconds: (performance.now() - started) / 1000,
    };
  }, bytes);
  expect(outcome).toMatchObject({
    found: 5,
    duplicates: 2,
    types: ["image/png", "image/png", "image/png"],
    fallback: null,
    packed: null,
    gray: "image/png",
  });
  expect(outcome.late.warnings).toEqual(["Skipped image 1 on page 1: Timed out loading PDF image img_never."]);
  expect(outcome.late.images.map((entry) => entry.index)).toEqual([1]);
  expect(outcome.seconds).toBeGreaterThanOrEqual(4.9);
});

test("with a redaction pending, a failed export stops the extraction and names its error", async ({ page }) => {
  await page.goto("/index.html");
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  await chooseFiles(page, [fixture("password.pdf")]);
  await page.fill("#pdf-open-password", OPEN_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 2);
  await failTheRebuild(page);
  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  await page.evaluate(() => window.blackBoxes.set(1, [{ id: "box-1", x: 50, y: 50, width: 100, height: 20 }]));
  await openExtractDialog(page);
  await page.getByRole("button", { name: "Extract", exact: true }).click();
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0]).toBe(`Error extracting images: ${REBUILD_FAILURE}`);
  await expect(page.locator("#loading-overlay")).toBeHidden();
  expect(downloads).toBe(0);
});
