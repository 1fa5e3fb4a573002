// Appending PDFs to the open document: the pages go after the last page
// with new original numbers, the user's layout stays, and a refused file
// leaves the document as it was.
import { readFileSync } from "node:fs";
import { OPEN_PASSWORD } from "../fixtures/documents/make-documents.mjs";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import {
  chooseFiles,
  fixture,
  loadedBytesFile,
  pageBoxes,
  pdfinfoPageSizes,
  recordDialogs,
  tool,
  waitForPages,
} from "./open-helpers.mjs";

// Opening documents parses them in a worker; leave room on a busy machine.
test.describe.configure({ timeout: 90_000 });

// Calls appendMultiplePdfs with files made in the page from {name, type, base64}.
function append(page, files) {
  return page.evaluate(async (specs) => {
    const files = specs.map(
      ({ name, type, data }) => new File([Uint8Array.from(atob(data), (char) => char.charCodeAt(0))], name, { type }),
    );
    await window.__QUILLSPAN_TEST__.appendMultiplePdfs(files);
  }, files);
}

const pdfFile = (name) => ({ name, type: "application/pdf", data: readFileSync(fixture(name)).toString("base64") });

// password.pdf with its /Encrypt dictionary's /R entry made unknown.
function damagedProtection() {
  const text = readFileSync(fixture("password.pdf")).toString("latin1");
  const edited = text.replace("/R 6", "/R 7");
  if (edited === text) throw new Error("password.pdf has no /R 6 to damage");
  return { name: "damaged.pdf", type: "application/pdf", data: Buffer.from(edited, "latin1").toString("base64") };
}

test.beforeEach(async ({ page }) => {
  await openEditor(page);
  await chooseFiles(page, [fixture("text-3-pages.pdf")]);
  await waitForPages(page, 3);
});

test("an appended protected PDF asks for its password and its pages follow, decrypted", async ({
  page,
  pageProblems,
}) => {
  const appending = append(page, [pdfFile("password.pdf")]);
  await expect(page.locator("#password-prompt-message")).toHaveText(
    '"password.pdf" is password protected. Enter its password to open and edit it.',
    { timeout: 30_000 },
  );
  await page.fill("#pdf-open-password", OPEN_PASSWORD);
  await page.click("#password-unlock");
  await appending;
  await waitForPages(page, 5);
  const file = await loadedBytesFile(page, "appended-protected.pdf");
  expect(tool("qpdf", ["--show-encryption", file])).toMatch(/File is not encrypted/);
  expect(tool("pdftotext", ["-f", "4", "-l", "4", file, "-"])).toContain("Two page 1 of 2");
  expect(pageProblems).toEqual([]);
});

test("appended pages follow the last page and a deleted page stays deleted", async ({ page, pageProblems }) => {
  // The user deleted page 2: its box is gone, the loaded bytes still hold it.
  await page.evaluate(() => {
    document.querySelector('#pdf-container .page[data-original-page="2"]').remove();
    window.hasUnsavedChanges = false;
  });
  await append(page, [pdfFile("text-2-pages.pdf")]);
  await waitForPages(page, 4);
  const boxes = await pageBoxes(page);
  expect(boxes.map((box) => [box.num, box.original])).toEqual([
    [1, 1],
    [2, 3],
    [3, 4],
    [4, 5],
  ]);
  expect(boxes[2].text).toContain("Two page 1 of 2");
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(true);
  await expect(page.locator("#loading-overlay")).toBeHidden();

  const file = await loadedBytesFile(page, "appended.pdf");
  expect(pdfinfoPageSizes(file)).toHaveLength(5);
  expect(tool("pdftotext", ["-f", "4", "-l", "4", file, "-"])).toContain("Two page 1 of 2");
  expect(pageProblems).toEqual([]);
});

const REFUSED = [
  [
    "an encrypted PDF of an unknown revision",
    damagedProtection,
    "Error adding PDFs: The PDF uses revision 7 of the standard security handler, which this program cannot open.",
  ],
  [
    "a file that is not a PDF",
    () => ({ name: "notes.txt", type: "text/plain", data: Buffer.from("hello").toString("base64") }),
    "Error adding PDFs: Invalid file type: notes.txt. Please select PDF files only.",
  ],
  [
    "a PDF name without a PDF header",
    () => ({ name: "fake.pdf", type: "application/pdf", data: Buffer.from("hello").toString("base64") }),
    "Error adding PDFs: Invalid PDF file: fake.pdf - No PDF header found",
  ],
];

for (const [what, file, message] of REFUSED) {
  test(`${what} is refused and the document stays as it was`, async ({ page }) => {
    const dialogs = recordDialogs(page);
    const before = readFileSync(await loadedBytesFile(page, "before.pdf"));
    await append(page, [pdfFile("text-2-pages.pdf"), file()]);
    expect(dialogs).toEqual([message]);
    await expect(page.locator("#loading-overlay")).toBeHidden();
    expect((await pageBoxes(page)).map((box) => box.original)).toEqual([1, 2, 3]);
    expect(readFileSync(await loadedBytesFile(page, "after.pdf")).equals(before)).toBe(true);
    expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(false);
  });
}
