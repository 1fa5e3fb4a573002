// Redaction boxes on files whose page tree is damaged: a tree that loops
// back or nests thousands of levels deep is read as open and compression
// read it (repaired), so the box is applied, and pdftotext, mutool and the
// inflated streams no longer hold the covered words; a tree the rendering
// library cannot walk to the page stops the export with one sentence that
// names the page and says that nothing was saved.
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, expectDownloadIdle, openDocument, qpdfCheck, run } from "./export-helpers.mjs";
import { recordDialogs } from "./open-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { deepPageTree, loopingPageTree } from "../fixtures/hostile/damaged-structures.mjs";
import { writePdf } from "../fixtures/hostile/hostile-documents.mjs";

test.describe.configure({ timeout: 90_000 });

const FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const content = (text) => {
  const data = `BT /F1 18 Tf 40 700 Td (${text}) Tj ET`;
  return `<< /Length ${data.length} >>\nstream\n${data}\nendstream`;
};

/** One page under a root whose /Kids lists the root itself first. */
function rootListsItselfFirst() {
  return writePdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [2 0 R 4 0 R] /Count 1 >>",
    FONT,
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
    content("Root first"),
  ]).bytes;
}

// A box over the line each fixture draws at (40, 700) in 18 pt, on `original`.
async function boxOverLine(page, original) {
  await page.evaluate((key) => {
    const canvas = document.querySelector(`#pdf-container .page[data-original-page="${key}"] canvas`);
    const k = Number(canvas?.dataset.baseWidth || 816) / 612;
    window.blackBoxes.set(key, [{ id: "element_901", x: 30 * k, y: 72 * k, width: 200 * k, height: 30 * k }]);
  }, original);
}

const APPLIED = [
  {
    name: "a page tree whose /Kids leads back to its root",
    bytes: loopingPageTree,
    pages: 2,
    on: 2,
    gone: "Looping two",
    kept: "Looping one",
  },
  { name: "a page tree nested 10000 levels deep", bytes: deepPageTree, pages: 1, on: 1, gone: "Deep page", kept: null },
];

for (const { name, bytes, pages, on, gone, kept } of APPLIED) {
  test(`${name}: the box is applied and its words are gone`, async ({ page }) => {
    const dialogs = recordDialogs(page);
    await openDocument(page, writeScratch(bytes(), "damaged-tree.pdf"), pages);
    await boxOverLine(page, on);
    const { path } = await downloadExport(page);
    await expectDownloadIdle(page);
    expect(dialogs).toEqual([]);
    const check = qpdfCheck(path);
    expect(check.status, check.stdout + check.stderr).toBe(0);
    const text = run("pdftotext", [path, "-"]);
    expect(text).not.toContain(gone);
    if (kept) expect(text).toContain(kept);
    expect(run("mutool", ["draw", "-q", "-F", "txt", "-o", "-", path])).not.toContain(gone);
    const inflated = `${path}.qdf.pdf`;
    run("qpdf", ["--qdf", "--object-streams=disable", path, inflated]);
    expect(run("cat", [inflated])).not.toContain(gone);
  });
}

test("a page the rendering library cannot reach stops the export with a sentence naming it", async ({
  page,
  pageProblems,
}) => {
  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  await openDocument(page, writeScratch(rootListsItselfFirst(), "root-first.pdf"), 1);
  await boxOverLine(page, 1);
  await page.click("#save-btn");
  await expect
    .poll(() => dialogs)
    .toEqual([
      "Page 1 cannot be read (the document's page tree leads back to itself), so its redaction boxes cannot be applied. Nothing was saved.",
    ]);
  await expectDownloadIdle(page);
  expect(downloads).toBe(0);
  // The library's own text stays in the console.
  expect(pageProblems.some((line) => line.includes("circular reference"))).toBe(true);
});
