// Replace All on a German pdflatex page in CFF fonts (ghostscript's
// FontFile3/Type1C) and on a copy whose page the text rewrite cannot read
// to its end: the first is written in the paper's own font; the second never
// fails the export, keeps the original words (no box over them) and names
// the page and the words in one notice. Judged by pdftotext and pdffonts.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";

test.describe.configure({ timeout: 120_000 });

const { PDFDocument, PDFName } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");
const GERMAN = fileURLToPath(new URL("../fixtures/text-edit/german-cff.pdf", import.meta.url));

const pdffonts = (path) =>
  execFileSync("pdffonts", [path], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] })
    .split("\n")
    .slice(2)
    .filter((line) => line.trim() !== "")
    .map((line) => line.split(/\s+/u)[0])
    .sort();
const pdftotext = (path) =>
  execFileSync("pdftotext", ["-enc", "UTF-8", path, "-"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });

// The fixture with one more content stream under a filter no reader knows:
// viewers skip it, the text rewrite cannot read the page to its end.
async function unreadableCopy() {
  const doc = await PDFDocument.load(readFileSync(GERMAN));
  const page = doc.getPage(0);
  const extra = doc.context.register(doc.context.stream("q Q", { Filter: "UnknownDecode" }));
  page.node.set(PDFName.of("Contents"), doc.context.obj([page.node.get(PDFName.of("Contents")), extra]));
  const path = join(tmpdir(), `german-unreadable-${process.pid}.pdf`);
  writeFileSync(path, await doc.save({ useObjectStreams: false }));
  return path;
}

async function replaceAll(page, from, to, count) {
  await page.keyboard.press("Control+h");
  await page.fill("#search-input", from);
  await expect(page.locator("#search-results-count")).toHaveText(`1 / ${count}`);
  await page.fill("#replace-input", to);
  await page.click("#replace-all");
  await expect(page.locator("#search-input")).toHaveValue("");
  await page.keyboard.press("Escape");
}

test("Replace All in CFF fonts writes the new words in the paper's own font", async ({ page }) => {
  await openDocument(page, GERMAN, 1);
  await replaceAll(page, "weiß", "grün", 1);
  const { path } = await downloadExport(page);
  expect(pdffonts(path)).toEqual(pdffonts(GERMAN));
  expect(pdftotext(path)).toBe(pdftotext(GERMAN).replace("weiß,", "grün,"));
});

test("a replacement the page's content cannot take leaves the words as they were and says so once", async ({
  page,
}) => {
  const input = await unreadableCopy();
  const dialogs = [];
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  await openDocument(page, input, 1);
  await replaceAll(page, "Beweis", "Bericht", 4);
  const { path } = await downloadExport(page);
  expect(dialogs).toEqual([]);
  expect(pdftotext(path)).toBe(pdftotext(input));
  expect(pdffonts(path)).toEqual(pdffonts(input));
  const notice = page.locator(".toast.warning .toast-body");
  await expect(notice).toHaveCount(1);
  await expect(notice).toContainText("not replaced");
  await expect(notice).toContainText('page 1: "Beweis');
  await expect(notice).not.toContainText(/show op|operator|Please try again/u);
});
