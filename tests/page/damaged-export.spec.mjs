// Damaged files through the editor's own export: a page tree that loops,
// junk before the header, a looping form field tree and a page whose
// content ends inside a string open, take a text box and export; the
// output passes qpdf's check and pdftotext reads the pages and the text box.
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, expectDownloadIdle, openDocument, pageTexts, qpdfCheck } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { damagedForm, loopingPageTree } from "../fixtures/hostile/damaged-structures.mjs";
import { streamObject, writePdf } from "../fixtures/hostile/hostile-documents.mjs";

test.describe.configure({ timeout: 90_000 });

function openStringPage() {
  const data = new TextEncoder().encode("BT /F1 24 Tf 40 700 Td (Stored line) Tj ET BT 40 650 Td (never closed");
  return writePdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
    streamObject("", data),
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ]).bytes;
}

const withJunk = (bytes) => Buffer.concat([Buffer.from("JUNK ".repeat(60)), Buffer.from(bytes)]);

const CASES = [
  {
    name: "a page tree whose /Kids leads back to its root",
    bytes: loopingPageTree(),
    texts: ["Looping one", "Looping two"],
  },
  { name: "junk before the header", bytes: withJunk(loopingPageTree()), texts: ["Looping one", "Looping two"] },
  { name: "a looping form field tree", bytes: damagedForm(), texts: ["Damaged form"] },
  { name: "content that ends inside a string", bytes: openStringPage(), texts: ["Stored line"] },
];

for (const { name, bytes, texts } of CASES) {
  test(`${name}: a text box is exported and read back`, async ({ page, pageProblems }) => {
    const input = writeScratch(bytes, "damaged.pdf");
    await openDocument(page, input, texts.length);
    await page.click("#insert-dropdown-btn");
    await page.click("#text-mode");
    await page.waitForSelector(".annotation-text.editing");
    await page.mouse.click(1150, 500);
    const { path } = await downloadExport(page);
    await expectDownloadIdle(page);
    const check = qpdfCheck(path);
    expect(check.status, check.stdout + check.stderr).toBe(0);
    const read = pageTexts(path, texts.length);
    texts.forEach((text, index) => expect(read[index]).toContain(text));
    expect(read.join("\n")).toContain("Your text here");
    expect(pageProblems.filter((line) => !/Warning|warn/iu.test(line))).toEqual([]);
  });
}
