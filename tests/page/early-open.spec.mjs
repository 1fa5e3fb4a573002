// The rendering library's open of a chosen PDF starts as soon as the file is
// read, and loadPdf takes that open over instead of opening again; the
// first page is shown with its canvas drawn and painted before its layers
// are built, and pdf-lib reads the file only after that.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, longDocumentPath, waitForPages, writeScratch } from "./open-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

// Records, in order, each library open, the first page box shown and
// pdf-lib's reading of a file, and the documents the library opened, to
// count them.
function recordOpens() {
  const events = (window.__opens = []);
  const tasks = (window.__openTasks = []);
  const lib = window.pdfjsLib;
  const getDocument = lib.getDocument;
  Object.defineProperty(lib, "getDocument", {
    configurable: true,
    value: (...args) => {
      events.push("library open");
      const task = getDocument(...args);
      tasks.push(task);
      return task;
    },
  });
  const container = document.getElementById("pdf-container");
  new MutationObserver(() => {
    const first = container.querySelector('.page[data-page-num="1"]');
    if (first && !events.includes("first page shown")) {
      events.push("first page shown");
      // Whether its canvas holds the drawn page then: some pixel is not white.
      const canvas = first.querySelector("canvas");
      const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
      window.__firstCanvasDrawn = data.some((value, index) => index % 4 !== 3 && value < 250);
      // The next frame paints the page area with it.
      requestAnimationFrame(() => events.push("first page painted"));
    }
  }).observe(container, { childList: true });
  // Page 1's text layer is the first step of the load after its canvas.
  new MutationObserver(() => {
    if (container.querySelector('.page[data-page-num="1"] .textLayer[data-ready="true"]')) {
      if (!events.includes("first text layer")) events.push("first text layer");
    }
  }).observe(container, { subtree: true, attributes: true, attributeFilter: ["data-ready"] });
  const { PDFDocument } = window.PDFLib;
  const load = PDFDocument.load.bind(PDFDocument);
  PDFDocument.load = async (...args) => {
    events.push("pdf-lib read starts");
    try {
      return await load(...args);
    } finally {
      events.push("pdf-lib read ends");
    }
  };
}

test.beforeEach(async ({ page }) => {
  await openEditor(page);
  await page.evaluate(recordOpens);
});

test("a chosen PDF is opened by the library once and shows its first page, drawn and painted, before the rest of the load", async ({
  page,
  pageProblems,
}) => {
  await chooseFiles(page, [await longDocumentPath()]);
  await waitForPages(page, 300);
  const events = await page.evaluate(() => window.__opens);
  expect(events).toEqual([
    "library open",
    "first page shown",
    "first page painted",
    "first text layer",
    "pdf-lib read starts",
    "pdf-lib read ends",
  ]);
  expect(await page.evaluate(() => window.__firstCanvasDrawn)).toBe(true);
  // The document the page shows is the one of that open.
  expect(await page.evaluate(() => window.currentPdf.numPages)).toBe(300);
  expect(pageProblems).toEqual([]);
});

test("opening a second file replaces the document, again with one library open", async ({ page }) => {
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  const first = await page.evaluate(() => window.currentPdf.fingerprints[0]);
  await chooseFiles(page, [await longDocumentPath()]);
  await waitForPages(page, 300);
  const events = await page.evaluate(() => window.__opens.filter((event) => event === "library open").length);
  expect(events).toBe(2);
  expect(await page.evaluate(() => window.currentPdf.fingerprints[0])).not.toBe(first);
});

// Bytes the library cannot open: loadPdf takes the early open over and it
// fails; bytes that loadPdf refuses before opening (an empty file): the
// early open is never taken over. Either way it is destroyed, after one alert.
for (const [name, base64] of [
  ["not-a-pdf.pdf", Buffer.from("no document here").toString("base64")],
  ["empty.pdf", ""],
]) {
  test(`the early open of ${name}, which cannot be opened, is destroyed`, async ({ page }) => {
    const alerts = [];
    page.on("dialog", (dialog) => {
      alerts.push(dialog.message());
      dialog.dismiss();
    });
    await chooseFiles(page, [writeScratch(name, base64)]);
    await expect.poll(() => alerts.length, { timeout: 30_000 }).toBe(1);
    await expect(page.locator("#loading-overlay")).toBeHidden();
    const tasks = await page.evaluate(() => window.__openTasks.map((task) => task.destroyed));
    expect(tasks).toEqual([true]);
    expect(alerts).toEqual(["This PDF could not be opened. The file may be damaged or incomplete."]);
  });
}

// An early open that loadPdf does not take over (its bytes differ from the
// ones loadPdf opens, or the open never reaches loadPdf) is destroyed; the
// rendering worker stays usable for the document already shown and for the
// next open.
for (const how of ["taken for other bytes", "discarded"]) {
  test(`an early open ${how} leaves the rendering worker usable`, async ({ page }) => {
    await chooseFiles(page, [fixture("text-2-pages.pdf")]);
    await waitForPages(page, 2);
    const { readFileSync } = await import("node:fs");
    const other = readFileSync(await longDocumentPath()).toString("base64");
    const shown = readFileSync(fixture("text-2-pages.pdf")).toString("base64");
    const result = await page.evaluate(
      async ({ how, other, shown }) => {
        const bytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
        const { startEarlyOpen, takeEarlyOpen, discardEarlyOpen } = await import("/js/document/early-open.js");
        startEarlyOpen(bytes(other));
        const task = window.__openTasks.at(-1);
        const destroy = task.destroy.bind(task);
        let destroyed = null;
        task.destroy = () => (destroyed = destroy());
        if (how === "discarded") discardEarlyOpen();
        else if (takeEarlyOpen(bytes(shown)) !== null) return { taken: true };
        // An open right away, while the destruction is under way, and one
        // after it is done; then the document shown still answers.
        const lib = window.pdfjsLib;
        const during = lib.getDocument({ data: bytes(shown) }).promise;
        await destroyed;
        const after = await lib.getDocument({ data: bytes(shown) }).promise;
        const texts = [];
        for (const doc of [await during, after, window.currentPdf]) {
          texts.push((await (await doc.getPage(2)).getTextContent()).items.length);
        }
        return { taken: false, pages: [(await during).numPages, after.numPages], texts };
      },
      { how, other, shown },
    );
    expect(result.taken).toBe(false);
    expect(result.pages).toEqual([2, 2]);
    expect(result.texts.every((count) => count > 0)).toBe(true);
  });
}
