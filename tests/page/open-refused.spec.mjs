// A refused open leaves no page on screen: the start screen with its drop
// zone comes back (or the document shown before stays, when the refusal
// came before the page area changed), and the alert gives the reason the
// reading found. Add Pages of a damaged file names the file in the user's
// words, never the parser's positions.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { objectStreamBomb, truncatedDocument } from "../fixtures/hostile/hostile-documents.mjs";
import { hugeXrefStreamDocument } from "../fixtures/hostile/huge-xref-stream.mjs";
import { scaled } from "../support/timing.mjs";

test.describe.configure({ timeout: 120_000 });

const OPEN_FAILED = "This PDF could not be opened. The file may be damaged or incomplete.";
const INFLATE_BOUND =
  "This PDF could not be opened. The file's object streams inflate to more than 64 MiB; it is not read.";
const PARSER_DETAIL = /line:\d|col:\d|offset=|Failed to parse|\d+ 0 R/u;

// What the window shows once the open has settled.
const screenState = (page) =>
  page.evaluate(() => ({
    dropzone: getComputedStyle(document.getElementById("dropzone")).display,
    editing: document.querySelector(".container").classList.contains("with-pdf"),
    pages: document.querySelectorAll("#pdf-container .page").length,
    toolbarShown: document.querySelector(".toolbar").classList.contains("show-controls"),
    toolsDisabled:
      window.__QUILLSPAN_TEST__.toolbarButtons.every((button) => button.disabled) &&
      document.getElementById("save-btn").disabled,
    document: window.currentPdf !== null && window.currentPdf !== undefined,
  }));

const START_SCREEN = {
  dropzone: "flex",
  editing: false,
  pages: 0,
  toolbarShown: false,
  toolsDisabled: true,
  document: false,
};

const settled = (page) =>
  page.waitForFunction(
    () =>
      getComputedStyle(document.getElementById("loading-overlay")).display === "none" &&
      window.__marramPagesLoading !== true,
    null,
    { timeout: scaled(30_000) },
  );

const REFUSED = [
  // pdf.js shows page 1 of it; pdf-lib's reading of the 70 MB cross-reference stream meets the bound.
  {
    name: "a 69 KB file with a ten-million-entry cross-reference stream",
    bytes: hugeXrefStreamDocument,
    alert: INFLATE_BOUND,
  },
  {
    name: "an unreferenced object stream that inflates to 4 GiB",
    bytes: () => objectStreamBomb(),
    alert: INFLATE_BOUND,
  },
  {
    name: "a file the rendering library cannot open",
    bytes: () => Buffer.from("%PDF-1.7\nnothing"),
    alert: OPEN_FAILED,
  },
  { name: "a truncated file", bytes: () => truncatedDocument(), alert: OPEN_FAILED },
];

for (const { name, bytes, alert } of REFUSED) {
  test(`${name}: refused from the start screen, which stays with its drop zone`, async ({ page }) => {
    await openEditor(page);
    const dialogs = recordDialogs(page);
    await chooseFiles(page, [writeScratch(bytes(), "refused.pdf")]);
    await expect.poll(() => dialogs, { timeout: scaled(30_000) }).toEqual([alert]);
    await settled(page);
    expect(await screenState(page)).toEqual(START_SCREEN);
    expect(await page.evaluate(() => window.originalPDFFilename)).toBeNull();
    // The next file opens at once from the same screen.
    await chooseFiles(page, [fixture("text-2-pages.pdf")]);
    await waitForPages(page, 2);
    expect(await page.evaluate(() => window.originalPDFFilename)).toBe("text-2-pages.pdf");
  });
}

test("a file refused before the page area changes leaves the document shown before as it was", async ({ page }) => {
  await openEditor(page);
  const dialogs = recordDialogs(page);
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  await chooseFiles(page, [writeScratch(Buffer.from("%PDF-1.7\nnothing"), "broken.pdf")]);
  await expect.poll(() => dialogs, { timeout: scaled(30_000) }).toEqual([OPEN_FAILED]);
  await settled(page);
  expect(await screenState(page)).toMatchObject({ editing: true, pages: 2, toolsDisabled: false, document: true });
  await expect(page.locator("#pdf-container .page").first()).toContainText("page 1 of 2");
  expect(await page.evaluate(() => window.originalPDFFilename)).toBe("text-2-pages.pdf");
});

test("a file refused after its first page was shown leaves no page of it on screen", async ({ page }) => {
  await openEditor(page);
  const dialogs = recordDialogs(page);
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  await chooseFiles(page, [writeScratch(hugeXrefStreamDocument(), "huge-xref.pdf")]);
  await expect.poll(() => dialogs, { timeout: scaled(30_000) }).toEqual([INFLATE_BOUND]);
  await settled(page);
  expect(await screenState(page)).toEqual(START_SCREEN);
});

test("Add Pages of a truncated file names it as damaged or incomplete; the document stays", async ({ page }) => {
  await openEditor(page);
  const dialogs = recordDialogs(page);
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  await page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (char) => char.charCodeAt(0));
    const file = new File([bytes], "cut-short.pdf", { type: "application/pdf" });
    await window.__QUILLSPAN_TEST__.appendMultiplePdfs([file]);
  }, Buffer.from(truncatedDocument()).toString("base64"));
  await expect
    .poll(() => dialogs)
    .toEqual(["Error adding PDFs: cut-short.pdf is damaged or incomplete, so its pages cannot be added."]);
  expect(dialogs.join("\n")).not.toMatch(PARSER_DETAIL);
  await waitForPages(page, 2);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(false);
});
