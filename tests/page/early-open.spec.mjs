// The rendering library's open of a chosen PDF starts as soon as the file is
// read, and loadPdf takes that open over instead of opening again; pdf-lib
// reads the file only once the first page is shown.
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
    if (container.querySelector('.page[data-page-num="1"]') && !events.includes("first page shown")) {
      events.push("first page shown");
    }
  }).observe(container, { childList: true });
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

test("a chosen PDF is opened by the library once and shows its first page before pdf-lib reads it", async ({
  page,
  pageProblems,
}) => {
  await chooseFiles(page, [await longDocumentPath()]);
  await waitForPages(page, 300);
  const events = await page.evaluate(() => window.__opens);
  expect(events).toEqual(["library open", "first page shown", "pdf-lib read starts", "pdf-lib read ends"]);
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
