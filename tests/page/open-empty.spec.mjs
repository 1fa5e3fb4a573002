// A document without pages is refused on open: its own message, the start
// screen back, and nothing of the file kept (bytes, name, Download). The
// files are checked by qpdf first: it counts 0 pages in each.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";

const { PDFDocument } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");
const NO_PAGES = "This PDF has no pages, so there is nothing to open.";

// A page tree of /Count 0 whose kids are all null objects.
function nullPagesDocument(count) {
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    `<< /Type /Pages /Kids [${Array.from({ length: count }, (_, i) => `${i + 3} 0 R`).join(" ")}] /Count 0 >>`,
    ...Array.from({ length: count }, () => "null"),
  ];
  let text = "%PDF-1.7\n";
  const offsets = objects.map((body, i) => {
    const at = text.length;
    text += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = text.length;
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((at) => `${String(at).padStart(10, "0")} 00000 n \n`).join("")}`;
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(text, "latin1");
}

async function emptyDocuments(testInfo) {
  const made = {
    "no-pages.pdf": Buffer.from(await (await PDFDocument.create()).save({ addDefaultPage: false })),
    "null-objects.pdf": nullPagesDocument(300),
  };
  return Object.entries(made).map(([name, bytes]) => {
    const path = testInfo.outputPath(name);
    writeFileSync(path, bytes);
    expect(execFileSync("qpdf", ["--show-npages", path], { encoding: "utf8" }).trim()).toBe("0");
    return path;
  });
}

const leftBehind = (page) =>
  page.evaluate(() => ({
    withPdf: document.querySelector(".container").classList.contains("with-pdf"),
    dropzone: getComputedStyle(document.getElementById("dropzone")).display,
    boxes: document.querySelectorAll("#pdf-container .page").length,
    download: document.getElementById("save-btn")?.disabled ?? null,
    bytes: window.decryptedPdfData?.length ?? 0,
    original: window.originalDocxExportSourcePdfData?.length ?? 0,
    currentPdf: Boolean(window.currentPdf),
    name: window.originalPDFFilename ?? null,
    overlay: getComputedStyle(document.getElementById("loading-overlay")).display,
  }));

test.describe("a document without pages", () => {
  test.describe.configure({ timeout: 90_000 });

  test("is refused with its own message and leaves nothing behind; a real file opens after it", async ({
    page,
  }, testInfo) => {
    const dialogs = recordDialogs(page);
    await openEditor(page);
    // As at start, with Download disabled as the reset leaves it.
    const start = { ...(await leftBehind(page)), overlay: "none", download: true };
    for (const [i, path] of (await emptyDocuments(testInfo)).entries()) {
      await chooseFiles(page, [path]);
      await expect.poll(() => dialogs.length).toBe(i + 1);
      expect(dialogs[i]).toBe(NO_PAGES);
      await expect.poll(() => leftBehind(page)).toEqual(start);
    }
    // Merged with nothing else usable, the result has no pages either.
    const [empty] = await emptyDocuments(testInfo);
    await chooseFiles(page, [empty, empty]);
    await expect.poll(() => dialogs.length).toBe(3);
    expect(dialogs[2]).toBe(NO_PAGES);
    await expect.poll(() => leftBehind(page)).toEqual(start);

    await chooseFiles(page, [fixture("text-2-pages.pdf")]);
    await waitForPages(page, 2);
    const opened = await leftBehind(page);
    expect(opened).toMatchObject({
      withPdf: true,
      boxes: 2,
      download: false,
      name: "text-2-pages.pdf",
      currentPdf: true,
    });
    expect(dialogs).toHaveLength(3);
  });
});
