// A page tree that loops back on itself: Download at Medium and High keeps
// its one page (a compressed copy that lost pages is never saved), a
// redaction box is applied on the page the editor shows, and the check that
// guards the compression names what a copy without the page lacks.
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, expectDownloadIdle, openDocument, pageTexts, run } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { writePdf } from "../fixtures/hostile/hostile-documents.mjs";
import { LOOPING_PAGE_TEXT, innerNodeLoopsBack, rootListsItself } from "../fixtures/hostile/looping-one-page.mjs";

test.describe.configure({ timeout: 120_000 });

const pageCount = (path) => Number(run("pdfinfo", [path]).match(/^Pages:\s+(\d+)$/m)?.[1]);

for (const [name, build] of [
  ["the root lists itself", rootListsItself],
  ["an inner node loops back", innerNodeLoopsBack],
]) {
  test(`${name}: Medium and High keep the one page, and a redaction box is applied`, async ({ page }) => {
    await openDocument(page, writeScratch(build(), "looping.pdf"), 1);
    for (const [level, label] of [
      ["medium", "Download (Medium)"],
      ["high", "Download (High)"],
    ]) {
      await page.click("#dropdown-toggle");
      await page.click(`.compression-option[data-compression="${level}"]`);
      const { path } = await downloadExport(page, `looping-${level}.pdf`);
      await expectDownloadIdle(page, label);
      expect(pageCount(path), level).toBe(1);
      expect(pageTexts(path, 1)[0]).toContain(LOOPING_PAGE_TEXT);
    }
    // Over the blue square (72..272 x 300..400 pt): base px are points x 4/3, from the top.
    await page.evaluate(() =>
      window.blackBoxes.set(1, [{ id: "box-1", x: 96, y: (792 - 400) * (4 / 3), width: 266, height: 133 }]),
    );
    const { path } = await downloadExport(page, "looping-redacted.pdf");
    await expectDownloadIdle(page, "Download (High)");
    expect(pageCount(path)).toBe(1);
    expect(pageTexts(path, 1)[0]).toContain(LOOPING_PAGE_TEXT);
    // The square is painted black now: its centre's pixel.
    const pixel = run("sh", [
      "-c",
      `pdftoppm -r 18 -x 43 -y 110 -W 1 -H 1 -png "$1" | convert - -format "%[pixel:p{0,0}]" info:`,
      "sh",
      path,
    ]);
    expect(pixel).toMatch(/^s?rgb\(0,0,0\)$|^black$/);
  });
}

test("the page check names a compressed copy without the document's page", async ({ page }) => {
  await openDocument(page, writeScratch(rootListsItself(), "looping.pdf"), 1);
  const empty = writePdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"]).bytes;
  const answers = await page.evaluate(
    async ([looping, none]) => {
      const { compressedPagesMismatch } = await import("/js/export/compression-pages.js");
      const bytes = (base64) => Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
      const base = bytes(looping);
      const answers = [
        await compressedPagesMismatch(base, bytes(none)),
        await compressedPagesMismatch(base, bytes(looping)),
      ];
      // The comparison reads copies: the bytes compared are not handed over (detached).
      return [...answers, base.byteLength > 0];
    },
    [Buffer.from(rootListsItself()).toString("base64"), Buffer.from(empty).toString("base64")],
  );
  expect(answers).toEqual(["the compressed copy has 0 pages where the document has 1", null, true]);
});
