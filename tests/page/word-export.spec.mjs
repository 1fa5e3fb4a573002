// Export Word in Chromium: the saved name and notification, and the .docx
// judged by unzip, xmllint's XPath, python3-docx and pdftotext; a document
// opened with its password, a pending redaction whose export fails,
// columns read one after the other, and a paper typeset by pdflatex judged
// against pdftotext.
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";
import { failTheRebuild, REBUILD_FAILURE } from "./failing-export.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { OPEN_PASSWORD } from "../fixtures/documents/make-documents.mjs";
import { MARKED, wordDocument } from "../fixtures/conversions/word-documents.mjs";
import { TITLE, CAPTION, columnDocument } from "../fixtures/conversions/column-documents.mjs";
import { comparePage, docxPages } from "../fixtures/conversions/latex/reading-checks.mjs";
import { HEADINGS, TABLES } from "../fixtures/conversions/latex/expected.mjs";

test.describe.configure({ timeout: 60_000 });

const LATEX = join(dirname(fileURLToPath(import.meta.url)), "../fixtures/conversions/latex");
const scratch = mkdtempSync(join(tmpdir(), "quillspan-word-tests-"));
const EMU_PER_PIXEL = 9525;
const el = (name) => `*[local-name()='${name}']`;
const attr = (name) => `@*[local-name()='${name}']`;

function documentXml(path) {
  const xml = execFileSync("unzip", ["-p", path, "word/document.xml"], { maxBuffer: 1 << 26 });
  const file = join(scratch, `document-${Date.now()}.xml`);
  writeFileSync(file, xml);
  return file;
}

const xpath = (file, expression) => execFileSync("xmllint", ["--xpath", expression, file], { encoding: "utf8" }).trim();
const docxParagraphs = (path) =>
  execFileSync(
    "/usr/bin/python3",
    ["-c", "import docx, sys\nfor p in docx.Document(sys.argv[1]).paragraphs: print(p.text)", path],
    { encoding: "utf8" },
  );

async function exportWord(page) {
  await page.click("#page-dropdown-btn");
  const [download] = await Promise.all([
    page.waitForEvent("download", { timeout: 45_000 }),
    page.click("#docx-export-btn"),
  ]);
  const path = join(scratch, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(path);
  return { path, name: download.suggestedFilename() };
}

test("the fixture as Word: name and toast, lists, joins, highlights, one page break, images at their extent", async ({
  page,
}) => {
  const source = join(scratch, "Report.PDF");
  writeFileSync(source, await wordDocument());
  await openDocument(page, source, 3);
  const { path, name } = await exportWord(page);
  expect(name).toBe("Report.docx");
  await expect(page.locator(".toast.success .toast-body")).toHaveText("Saved Report.docx");
  await expect(page.locator(".toast.success")).toContainText("Export Word");
  await expect(page.locator("#docx-export-btn")).toHaveText("Export Word", { timeout: 5000 });
  expect(execFileSync("file", [path], { encoding: "utf8" })).toMatch(/Microsoft Word 2007\+/);
  execFileSync("sh", ["-c", 'unzip -p "$1" word/document.xml | xmllint --noout -', "sh", path]);
  const xml = documentXml(path);
  const paragraph = (text) => `//${el("p")}[${el("r")}/${el("t")}[contains(., '${text}')]]`;
  const run = (text) => `//${el("r")}[${el("t")}='${text}']/${el("rPr")}`;
  const cases = [
    [`string(${paragraph("Quarterly")}//${el("sz")}/${attr("val")})`, "36"],
    [`string(${paragraph("Quarterly")}/${el("pPr")}/${el("spacing")}/${attr("after")})`, "200"],
    [`string(${paragraph("First bullet")}/${el("pPr")}/${el("spacing")}/${attr("line")})`, "240"],
    [`count(${paragraph("First bullet")}//${el("numPr")})`, "1"],
    [`count(${paragraph("First numbered")}//${el("numPr")})`, "1"],
    [`count(${paragraph("Fourth roman")}//${el("numPr")})`, "1"],
    [`count(${paragraph("12 apples")}//${el("numPr")})`, "0"],
    [`string(${paragraph("First bullet")})`, "First bullet point"],
    [`string(${paragraph("The team")})`, "The team met its goals for the inter-national markets this quarter."],
    [`string(${paragraph("Joined")})`, "JoinedTogether Apart Pieces"],
    [`string(${run(MARKED.yellow)}/${el("highlight")}/${attr("val")})`, "yellow"],
    [`string(${run(MARKED.darkYellow)}/${el("highlight")}/${attr("val")})`, "darkYellow"],
    [`string(${run(MARKED.lightGray)}/${el("highlight")}/${attr("val")})`, "lightGray"],
    [`string(${run(MARKED.underline)}/${el("u")}/${attr("val")})`, "single"],
    [`count(${run(MARKED.strike)}/${el("strike")})`, "1"],
    [`count(//${el("br")}[${attr("type")}='page'])`, "1"],
    [`count(//${el("p")}[.//${el("drawing")}]/${el("pPr")}/${el("jc")}[${attr("val")}='center'])`, "2"],
  ];
  expect(cases.map(([expression]) => xpath(xml, expression))).toEqual(cases.map(([, expected]) => expected));
  // pdf-lib draws translate, rotate, scale and an identity cm before Do: the extent comes from all of them.
  const extents = [...xpath(xml, `//${el("inline")}/${el("extent")}`).matchAll(/cx="(\d+)" cy="(\d+)"/g)].map(
    (match) => [Number(match[1]) / EMU_PER_PIXEL, Number(match[2]) / EMU_PER_PIXEL],
  );
  expect(extents).toEqual([
    [624, 416],
    [120, 80],
  ]);
  // The words in pdftotext's order, its hyphenated break joined and the list markers dropped.
  const theirs = execFileSync("pdftotext", ["-layout", source, "-"], { encoding: "utf8" })
    .replace(/-\n\s*/g, "-")
    .split(/\s+/)
    .filter((word) => word !== "" && !/^(?:\u2022|\d+\)|[ivx]+\.)$/.test(word))
    .join(" ")
    .replace("Joined Together", "JoinedTogether");
  expect(docxParagraphs(path).split(/\s+/).filter(Boolean).join(" ")).toBe(theirs);
});

async function openProtected(page) {
  await page.goto("/index.html");
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  await chooseFiles(page, [fixture("password.pdf")]);
  await page.fill("#pdf-open-password", OPEN_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 2);
}

test("a document opened with its password converts from the open document", async ({ page }) => {
  await openProtected(page);
  const dialogs = recordDialogs(page);
  const { path, name } = await exportWord(page);
  expect(name).toBe("password.docx");
  expect(dialogs).toEqual([]);
  // Its words are the ones poppler reads with the password.
  const theirs = execFileSync("pdftotext", ["-upw", OPEN_PASSWORD, fixture("password.pdf"), "-"], { encoding: "utf8" })
    .split(/\s+/)
    .filter(Boolean);
  expect(theirs.length).toBeGreaterThan(0);
  expect(docxParagraphs(path).split(/\s+/).filter(Boolean)).toEqual(theirs);
});

test("with a redaction pending, a failed export stops the conversion and names its error", async ({ page }) => {
  await openProtected(page);
  await failTheRebuild(page);
  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  await page.evaluate(() => window.blackBoxes.set(1, [{ id: "box-1", x: 50, y: 50, width: 100, height: 20 }]));
  await page.click("#page-dropdown-btn");
  await page.click("#docx-export-btn");
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0]).toBe(`Failed to convert to DOCX: ${REBUILD_FAILURE}`);
  await expect(page.locator("#docx-export-btn")).toHaveText("Error");
  await expect(page.locator("#docx-export-btn")).toHaveText("Export Word", { timeout: 5000 });
  await expect(page.locator("#loading-overlay")).toBeHidden();
  expect(downloads).toBe(0);
});

test("two columns under a title, a caption across them: the words in a reader's order", async ({ page }) => {
  const { bytes, words } = await columnDocument({ columns: 2, spanning: true });
  const source = join(scratch, "columns.pdf");
  writeFileSync(source, bytes);
  await openDocument(page, source, 1);
  const { path } = await exportWord(page);
  // The words of word/document.xml, paragraph by paragraph.
  const paragraphs = execFileSync(
    "/usr/bin/python3",
    [
      "-c",
      [
        "import sys, zipfile, xml.etree.ElementTree as ET",
        "W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'",
        "root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('word/document.xml'))",
        "for p in root.iter(W + 'p'): print(''.join(t.text or '' for t in p.iter(W + 't')))",
      ].join("\n"),
      path,
    ],
    { encoding: "utf8" },
  )
    .split("\n")
    .filter((line) => line.trim() !== "");
  expect(paragraphs.join(" ").split(/\s+/).filter(Boolean)).toEqual(words);
  expect(paragraphs).toContain(TITLE);
  expect(paragraphs).toContain(CAPTION);
});

test("a typeset two-column paper: poppler's lines read on, its words stay apart, headings on their own", async ({
  page,
}) => {
  const source = join(LATEX, "article.pdf");
  await openDocument(page, source, 2);
  const { path } = await exportWord(page);
  const pages = docxPages(path);
  expect(pages).toHaveLength(2);
  const cells = new Set(TABLES.article.flat(2));
  pages.forEach((paragraphs, index) => {
    const judged = comparePage(source, index + 1, paragraphs, { skipLine: (line) => cells.has(line) });
    expect(judged.adjacent, judged.broken.join("\n")).toBeGreaterThanOrEqual(0.95 * judged.pairs);
    expect(judged.missing).toEqual([]);
  });
  for (const heading of HEADINGS.article) expect(pages.flat()).toContain(heading);
});
