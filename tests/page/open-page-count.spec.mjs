// A document with more pages than the editor can build boxes for is
// refused at once with a message that names its page count; the document
// already shown stays as it was, and the next file opens.
import { writeFileSync } from "node:fs";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { manyPagesDocument } from "../fixtures/documents/many-pages.mjs";

const refusal = (count) =>
  `This PDF has ${count} pages, more than the 5,000 pages Quillspan can open. Open a smaller part of it instead.`;

for (const [pages, shown] of [
  [50000, "50,000"],
  [5001, "5,001"],
]) {
  test(`a ${shown}-page file is refused with its page count and the shown document stays`, async ({
    page,
    pageProblems,
  }, testInfo) => {
    const huge = testInfo.outputPath(`pages-${pages}.pdf`);
    writeFileSync(huge, manyPagesDocument(pages));
    const dialogs = recordDialogs(page);
    await openEditor(page);
    await chooseFiles(page, [fixture("text-3-pages.pdf")]);
    await waitForPages(page, 3);
    const before = await page.evaluate(() => window.decryptedPdfData.length);

    await chooseFiles(page, [huge]);
    await expect.poll(() => dialogs.length, { timeout: 60_000 }).toBe(1);
    expect(dialogs).toEqual([refusal(shown)]);
    await expect(page.locator("#loading-overlay")).toBeHidden();
    // Nothing of the shown document was replaced.
    await expect(page.locator("#pdf-container .page")).toHaveCount(3);
    expect(await page.evaluate(() => window.decryptedPdfData.length)).toBe(before);
    expect(await page.evaluate(() => window.currentPdf.numPages)).toBe(3);

    // The next file opens as usual.
    await page.click("#new-file-btn");
    await chooseFiles(page, [fixture("text-2-pages.pdf")]);
    await waitForPages(page, 2);
    expect(pageProblems.filter((line) => !/loadPdf failed/.test(line))).toEqual([]);
  });
}
