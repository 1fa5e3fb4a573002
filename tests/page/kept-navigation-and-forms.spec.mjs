// The editor's own export of producer files, read back by qpdf, mupdf and
// poppler: a pdflatex document with a page deleted keeps only links and
// bookmarks that lead to pages of the output; a pdflatex form keeps its
// tick visible in mupdf and its /MK; a LibreOffice list value chosen in the
// editor shows in both renders and in pdftotext, its /DA naming a simple font.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { arrangePages, downloadExport, expectDownloadIdle, openDocument } from "./export-helpers.mjs";
import { navigationReport, outlineShape } from "../node/document/navigation-judge.mjs";
import { darkPixels, readInside, renderFirstPage } from "../node/export/compose/render-judge.mjs";
import { typeTextBox } from "./automation-batch-helpers.mjs";

const PDFLib = createRequire(import.meta.url)("pdf-lib-plus-encrypt");
const fixture = (path) => fileURLToPath(new URL(`../fixtures/${path}`, import.meta.url));

test("deleting Beta's page: every link and bookmark of the download leads to one of its pages", async ({ page }) => {
  await openDocument(page, fixture("navigation/hyperref-toc.pdf"), 6);
  await arrangePages(page, [1, 2, 3, 5, 6]);
  const { path } = await downloadExport(page, "toc-without-beta.pdf");
  await expectDownloadIdle(page);
  const report = navigationReport(path);
  expect(report.pageCount).toBe(5);
  expect(outlineShape(report.outline)).toEqual(["Alpha@2", "  Alpha detail@3", "Gamma@4", "Delta@5"]);
  expect(report.links.map((link) => `${link.page}->${link.target}`)).toEqual([
    "1->2",
    "1->3",
    "1->4",
    "1->5",
    "2->4",
    "2->4",
    "4->5",
  ]);
});

test("a pdflatex form edited and downloaded: mupdf shows the tick, and /MK /CA stays", async ({ page }) => {
  await openDocument(page, fixture("forms/hyperref-form.pdf"), 1);
  await typeTextBox(page, "EDITED", 1);
  const { path } = await downloadExport(page, "form-edited.pdf");
  await expectDownloadIdle(page);
  const pdfDoc = await PDFLib.PDFDocument.load(readFileSync(path));
  const [widget] = pdfDoc.getForm().getField("agree").acroField.getWidgets();
  const mk = widget.dict.lookup(PDFLib.PDFName.of("MK"));
  expect(mk?.lookup(PDFLib.PDFName.of("CA"))?.decodeText()).toBe("4");
  const rect = widget.getRectangle();
  const height = pdfDoc.getPage(0).getHeight();
  for (const reader of ["mupdf", "poppler"])
    expect(darkPixels(renderFirstPage(reader, path), rect, height)).toBeGreaterThan(20);
});

test("a LibreOffice list value chosen in the editor: pdftotext reads it, and its /DA names a simple font", async ({
  page,
}) => {
  await openDocument(page, fixture("forms/libreoffice-form.pdf"), 2);
  await page.locator(".annotationLayer .choiceWidgetAnnotation select").first().selectOption("French");
  const { path } = await downloadExport(page, "form-french.pdf");
  await expectDownloadIdle(page);
  expect(execFileSync("pdftotext", [path, "-"], { encoding: "utf8" })).toContain("French");
  const pdfDoc = await PDFLib.PDFDocument.load(readFileSync(path));
  const field = pdfDoc.getForm().getField("Nationality");
  const da = (
    field.acroField.getWidgets()[0].dict.lookup(PDFLib.PDFName.of("DA")) ??
    field.acroField.dict.lookup(PDFLib.PDFName.of("DA"))
  ).decodeText();
  const name = /\/([^\s/]+)\s+[\d.]+\s+Tf/.exec(da)[1];
  const font = pdfDoc.catalog
    .lookup(PDFLib.PDFName.of("AcroForm"))
    .lookup(PDFLib.PDFName.of("DR"))
    .lookup(PDFLib.PDFName.of("Font"))
    .lookup(PDFLib.PDFName.of(name));
  expect(font.lookup(PDFLib.PDFName.of("Subtype")).decodeText()).not.toBe("Type0");
  const rect = field.acroField.getWidgets()[0].getRectangle();
  const height = pdfDoc.getPage(0).getHeight();
  for (const reader of ["poppler", "mupdf"])
    expect(readInside(renderFirstPage(reader, path), rect, height)).toMatch(/French/);
});
