// Makes the open document's export fail for the tests of what its callers
// do then: pdf-lib refuses to read the bytes the export rebuilds from.
export const REBUILD_FAILURE = "This test's pdf-lib cannot read the document";

/** From now on every pdf-lib load in the page rejects with REBUILD_FAILURE. */
export async function failTheRebuild(page) {
  await page.evaluate((message) => {
    window.PDFLib.PDFDocument.load = async () => {
      throw new Error(message);
    };
  }, REBUILD_FAILURE);
}
