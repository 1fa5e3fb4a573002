// The OCR dialog under a fake desktop host whose recognition service reads
// the page image it is sent: a page that is blank in that image answers an
// error, so recognising a canvas that was never rendered shows. The
// recognised lines are stored per original page, laid over the page as
// selectable text and written into the export as invisible text. A host
// answering tesseract's lines of a two-column scan shows the exported
// layer over its lines.
import { createRequire } from "node:module";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument, pageTexts, run } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { hoverPane, thumbnail } from "./pages-helpers.mjs";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { recognisedLayerProblems, twoColumnScan } from "../fixtures/ocr/two-column-scan.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib-plus-encrypt");

// A document of `count` small pages, each with "Page N" in large letters.
async function numberedDocument(count, size = [200, 120]) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.HelveticaBold);
  for (let index = 1; index <= count; index += 1) {
    doc.addPage(size).drawText(`Page ${index}`, { x: 20, y: 40, size: 36, font });
  }
  return writeScratch(await doc.save(), `numbered-${count}.pdf`);
}

// The fake host: recognition answers one line per page image holding dark
// pixels, placed in the page's empty lower part about as wide as Helvetica
// draws it at the line's height, and an error for a blank image.
function installRecognisingHost({ available }) {
  window.__ocrCalls = 0;
  window.__clipboard = [];
  const LINE_HEIGHT = 0.05;
  // The page sends the image's bytes (a Blob); base64 text is read too.
  const lineBounds = async (png, characters) => {
    const image = new Image();
    image.src = typeof png === "string" ? `data:image/png;base64,${png}` : URL.createObjectURL(png);
    await image.decode();
    const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    let dark = false;
    for (let at = 0; at < data.length && !dark; at += 4) {
      dark = data[at + 3] > 0 && data[at] < 100 && data[at + 1] < 100 && data[at + 2] < 100;
    }
    const width = Math.min(0.9, 0.5 * 0.9 * LINE_HEIGHT * characters * (canvas.height / canvas.width));
    return dark ? [0.05, 0.8, width, LINE_HEIGHT] : null;
  };
  window.__QUILLSPAN_HOST__ = {
    core: {
      async invoke(name, args) {
        if (name === "is_ocr_available") return { available, engine: "fake" };
        if (name === "perform_ocr") {
          window.__ocrCalls += 1;
          const text = `Recognised line ${window.__ocrCalls}`;
          const bounds = await lineBounds(args.imageData, text.length);
          if (!bounds) return { success: false, error: "blank image", text_blocks: [], full_text: "" };
          return { success: true, error: null, full_text: text, text_blocks: [{ text, confidence: 90, bounds }] };
        }
        return null;
      },
    },
    clipboardManager: {
      writeText: async (text) => {
        window.__clipboard.push(text);
      },
    },
  };
}

async function openWithHost(page, path, count, { available = true } = {}) {
  await page.addInitScript(installRecognisingHost, { available });
  await openDocument(page, path, count);
}

async function startOcr(page, { pages = "current", layer = true, copy = false } = {}) {
  await page.click("#page-dropdown-btn");
  await page.click("#ocr-btn");
  await expect(page.locator("#ocr-modal")).toBeVisible();
  await page.selectOption("#ocr-pages", pages);
  await page.locator("#ocr-add-layer").setChecked(layer);
  await page.locator("#ocr-copy-text").setChecked(copy);
  await page.click("#ocr-start");
}

const storedBlocks = (page) =>
  page.evaluate(async () => {
    const { elementMaps } = await import("/js/elements/element-maps.js");
    return [...elementMaps.ocrTextBlocks].map(([original, blocks]) => [original, blocks.map((block) => block.text)]);
  });

test("without the service the dialog does not open", async ({ page }) => {
  await openWithHost(page, await numberedDocument(1), 1, { available: false });
  await page.click("#page-dropdown-btn");
  await page.click("#ocr-btn");
  await expect(page.locator(".toast", { hasText: "OCR is not available on this platform" })).toBeVisible();
  await expect(page.locator("#ocr-modal")).toBeHidden();
});

test("the current page is the active thumbnail's; its line is stored, laid over it and exported", async ({ page }) => {
  await openWithHost(page, await numberedDocument(7), 7);
  await hoverPane(page);
  await thumbnail(page, 5).click();
  const progress = [];
  await page.exposeFunction("recordProgress", (text) => progress.push(text));
  await page.evaluate(() =>
    new MutationObserver(() =>
      window.recordProgress(document.getElementById("ocr-progress-text")?.textContent),
    ).observe(document.getElementById("ocr-modal"), { subtree: true, childList: true, characterData: true }),
  );
  await startOcr(page);
  await expect(page.locator("#ocr-status")).toHaveText("Searchable text layer added to pages!");
  expect(progress).toContain("Processing page 5 of 1...");
  expect(progress.at(-1)).toBe("Complete!");
  expect(await storedBlocks(page)).toEqual([[5, ["Recognised line 1"]]]);
  const layer = page.locator('.page[data-page-num="5"] .ocr-text-layer span');
  await expect(layer).toHaveText("Recognised line 1");
  expect(await layer.evaluate((span) => getComputedStyle(span).color)).toBe("rgba(0, 0, 0, 0)");
  // The dialog closes itself two seconds after success.
  await expect(page.locator("#ocr-modal")).toBeHidden({ timeout: 10_000 });

  // Under the host the Download button saves through its panel; the export itself is read here.
  const base64 = await page.evaluate(async () =>
    window.__QUILLSPAN_TEST__.bytesToBase64((await window.generatePDF()).pdfBlob),
  );
  const path = writeScratch(Buffer.from(base64, "base64"), "recognised.pdf");
  const texts = pageTexts(path, 7);
  expect(texts[4]).toContain("Recognised line 1");
  expect(texts[3]).not.toContain("Recognised");
});

test("with the layer off nothing is stored; the copied text goes through the host's clipboard", async ({ page }) => {
  await openWithHost(page, await numberedDocument(2), 2);
  await startOcr(page, { pages: "all", layer: false, copy: true });
  await expect(page.locator("#ocr-status")).toHaveText("Text extracted and copied to clipboard!");
  expect(await storedBlocks(page)).toEqual([]);
  await expect(page.locator(".ocr-text-layer")).toHaveCount(0);
  expect(await page.evaluate(() => window.__clipboard)).toEqual([
    "--- Page 1 ---\nRecognised line 1\n\n--- Page 2 ---\nRecognised line 2",
  ]);
});

test("a dialog opened again before the finished run's close delay stays open", async ({ page }) => {
  await openWithHost(page, await numberedDocument(1), 1);
  await startOcr(page);
  await expect(page.locator("#ocr-status")).toHaveText("Searchable text layer added to pages!");
  await page.click("#ocr-cancel");
  await page.click("#page-dropdown-btn");
  await page.click("#ocr-btn");
  await expect(page.locator("#ocr-modal")).toBeVisible();
  // Past the two seconds after which the finished run closes its dialog.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 3000)));
  await expect(page.locator("#ocr-modal")).toBeVisible();
});

test("All Pages on a long document renders every pending page before recognising it", async ({ page }) => {
  test.setTimeout(240_000);
  const count = 81;
  await openWithHost(page, await numberedDocument(count, [120, 60]), count);
  // Past the eager pages, canvases wait for the viewport.
  expect(await page.locator('.page[data-canvas-render-state="pending"]').count()).toBeGreaterThan(0);
  await startOcr(page, { pages: "all" });
  await expect(page.locator("#ocr-status")).toHaveText("Searchable text layer added to pages!", { timeout: 200_000 });
  const stored = await storedBlocks(page);
  expect(stored.length).toBe(count);
  expect(stored.map(([original]) => original)).toEqual(Array.from({ length: count }, (_, index) => index + 1));
  expect(await page.evaluate(() => window.__ocrCalls)).toBe(count);
});

test("applyOcrToPdfDoc places lines through each page's crop box and turn, from one saved copy", async ({
  page,
  pageProblems,
}) => {
  await openWithHost(page, await numberedDocument(1), 1);
  const base64 = await page.evaluate(async () => {
    const { PDFDocument, StandardFonts, degrees } = window.PDFLib;
    const doc = await PDFDocument.create();
    const font = await doc.embedFont(StandardFonts.Helvetica);
    for (let index = 1; index <= 3; index += 1) {
      const sheet = doc.addPage([612, 792]);
      sheet.drawText(`Sheet ${index}`, { x: 150, y: 200, size: 30, font });
    }
    // Page 2 shows only a cropped part, turned a quarter.
    doc.getPage(1).setCropBox(100, 100, 400, 300);
    doc.getPage(1).setRotation(degrees(90));
    let saves = 0;
    const save = doc.save.bind(doc);
    doc.save = (...args) => {
      saves += 1;
      return save(...args);
    };
    const same = await window.__QUILLSPAN_TEST__.applyOcrToPdfDoc(doc, { pages: "2-3" });
    // The document itself is never saved by the step; pages are rendered from one copy.
    if (same !== doc || saves !== 0 || window.__ocrCalls !== 2)
      throw new Error(`saves ${saves}, calls ${window.__ocrCalls}`);
    doc.save = save;
    return window.__QUILLSPAN_TEST__.bytesToBase64(new Blob([await doc.save()]));
  });
  expect(pageProblems).toEqual([]);
  const path = writeScratch(Buffer.from(base64, "base64"), "applied.pdf");
  const html = run("pdftotext", ["-cropbox", "-bbox", path, "-"]);
  const pages = html.split("<page ").slice(1);
  expect(pages[0]).not.toContain("Recognised");
  // pdftotext gives the shown page's coordinates but the crop box's unturned size.
  for (const [index, turned] of [
    [1, true],
    [2, false],
  ]) {
    const [, boxWidth, boxHeight] = pages[index].match(/^width="([\d.]+)" height="([\d.]+)"/).map(Number);
    const [width, height] = turned ? [boxHeight, boxWidth] : [boxWidth, boxHeight];
    const [, x0, y0, , y1] = pages[index]
      .match(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Recognised</)
      .map(Number);
    // The fake's line starts at 5 % across and 80 % down the shown page, 5 % high.
    expect(x0 / width).toBeCloseTo(0.05, 1);
    expect(y0 / height).toBeGreaterThan(0.8);
    expect(y1 / height).toBeLessThan(0.87);
  }
  expect(run("pdftotext", ["-f", "2", "-l", "3", "-raw", path, "-"])).toMatch(
    /Recognised line 1[\s\S]*Recognised line 2/,
  );
});

// The fake host: recognition answers the lines it was given.
function installFixedHost(blocks) {
  window.__QUILLSPAN_HOST__ = {
    core: {
      async invoke(name) {
        if (name === "is_ocr_available") return { available: true, engine: "fake" };
        if (name === "perform_ocr") {
          return {
            success: true,
            error: null,
            full_text: blocks.map((block) => block.text).join("\n"),
            text_blocks: blocks,
          };
        }
        return null;
      },
    },
  };
}

test("a two-column scan: the exported lines lie over their printed lines and read column by column", async ({
  page,
}) => {
  test.setTimeout(120_000);
  const { scanPath, blocks } = await twoColumnScan(mkdtempSync(join(tmpdir(), "quillspan-scan-")));
  await page.addInitScript(installFixedHost, blocks);
  await openDocument(page, scanPath, 1);
  await startOcr(page);
  await expect(page.locator("#ocr-status")).toHaveText("Searchable text layer added to pages!");
  const base64 = await page.evaluate(async () =>
    window.__QUILLSPAN_TEST__.bytesToBase64((await window.generatePDF()).pdfBlob),
  );
  const path = writeScratch(Buffer.from(base64, "base64"), "recognised-scan.pdf");
  expect(recognisedLayerProblems(path, blocks)).toEqual([]);
});
