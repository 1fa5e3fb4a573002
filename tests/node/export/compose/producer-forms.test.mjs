// Forms made by real producers, through the export's form drawing, judged
// by poppler and mupdf: the pdflatex (hyperref) form's ticked box, whose
// on-appearance is an empty dictionary, shows its tick in both renders
// (mupdf shows nothing for the file as pdflatex wrote it) and keeps /MK;
// a value chosen in its menu shows in both renders and in pdftotext.
// (mupdf's text output leaves out widget appearances of every file, the
// producers' own included, so mupdf is judged on its render, read by
// tesseract.)
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { exportFontsOf } from "../../../../public/js/export/compose/export-fonts.js";
import { asksForAppearances, drawFormForSave } from "../../../../public/js/export/compose/field-appearances.js";
import { saveWithoutUnreachableObjects } from "../../../../public/js/export/prune.js";
import { PDFLib, run, writeScratch } from "../support.mjs";
import { darkPixels, readInside, renderFirstPage } from "./render-judge.mjs";

const STAGED = fileURLToPath(new URL("../../../../build/public/", import.meta.url));
const FORMS = fileURLToPath(new URL("../../../fixtures/forms/", import.meta.url));
createRequire(import.meta.url)(join(STAGED, "lib", "lazy", "fontkit.umd.min.js"));
const { fontkit } = globalThis;
const { PDFName } = PDFLib;

const stagedFetch = async (url) => {
  const bytes = readFileSync(join(STAGED, url));
  return {
    ok: true,
    status: 200,
    arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
  };
};

async function loadForm(name) {
  const pdfDoc = await PDFLib.PDFDocument.load(readFileSync(join(FORMS, name)));
  pdfDoc.registerFontkit(fontkit);
  exportFontsOf(pdfDoc, { fetchImpl: stagedFetch, PDFLib, log: { warn() {} } });
  return pdfDoc;
}

const widgetId = (pdfDoc, widget) => `${pdfDoc.context.getObjectRef(widget.dict).objectNumber}R`;

/** The form of fixture `name` with `changes` ({field: value}) made as the page's save makes them, drawn and saved: {path, rects}. */
async function exported(name, changes = {}) {
  const pdfDoc = await loadForm(name);
  const form = pdfDoc.getForm();
  const typedWidgets = new Set();
  for (const [fieldName, value] of Object.entries(changes)) {
    const field = form.getField(fieldName);
    if (field instanceof PDFLib.PDFTextField) field.setText(value);
    // The rendering library's save writes a chosen option as a literal
    // string, whatever encoding the field's /Opt strings have.
    else field.acroField.dict.set(PDFName.of("V"), PDFLib.PDFString.of(value));
    for (const widget of field.acroField.getWidgets()) typedWidgets.add(widgetId(pdfDoc, widget));
  }
  const rects = Object.fromEntries(
    form.getFields().map((field) => [field.getName(), field.acroField.getWidgets()[0].getRectangle()]),
  );
  const pageHeight = pdfDoc.getPage(0).getHeight();
  await drawFormForSave(pdfDoc, {
    PDFLib,
    needAppearances: asksForAppearances(pdfDoc, PDFLib),
    typedWidgets,
    documentFields: new Set(form.getFields().map((field) => field.getName())),
  });
  const path = writeScratch(
    await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: false, PDFLib }),
    name,
  );
  return { path, rects, pageHeight, pdfDoc };
}

describe("a pdflatex hyperref form", async () => {
  const source = join(FORMS, "hyperref-form.pdf");
  const { path, rects, pageHeight } = await exported("hyperref-form.pdf", { colour: "Green" });

  test("mupdf shows no tick in the file as pdflatex wrote it", () => {
    assert.equal(darkPixels(renderFirstPage("mupdf", source), rects.agree, pageHeight), 0);
  });

  for (const reader of ["poppler", "mupdf"]) {
    test(`${reader}: the ticked box shows its tick, the unticked one none, the chosen colour its name`, () => {
      const image = renderFirstPage(reader, path);
      assert.ok(darkPixels(image, rects.agree, pageHeight) > 20, "a tick in the Agree box");
      assert.equal(darkPixels(image, rects.news, pageHeight), 0, "no tick in the News box");
      assert.match(readInside(image, rects.colour, pageHeight), /Green/);
      assert.match(readInside(image, rects.fullname, pageHeight), /Ada/);
    });
  }

  test("pdftotext reads the tick and the values", () => {
    const text = execFileSync("pdftotext", [path, "-"], { encoding: "utf8" });
    assert.match(text, /Agree ✔/);
    assert.match(text, /Colour Green/);
    assert.match(text, /Name Ada/);
  });

  test("the widget keeps /MK with its /CA character, and its on state is a stream", async () => {
    const pdfDoc = await PDFLib.PDFDocument.load(readFileSync(path));
    const [widget] = pdfDoc.getForm().getField("agree").acroField.getWidgets();
    const mk = widget.dict.lookup(PDFName.of("MK"));
    assert.equal(mk.lookup(PDFName.of("CA")).decodeText(), "4");
    assert.ok(mk.has(PDFName.of("BC")));
    const normal = widget.dict.lookup(PDFName.of("AP")).lookup(PDFName.of("N"));
    assert.ok(normal.lookup(PDFName.of("Yes")) instanceof PDFLib.PDFStream);
    assert.equal(run("qpdf", ["--check", path]).includes("No syntax or stream encoding errors found"), true);
  });
});

// The /DA, and the decoded normal appearance, of each widget of `name` in `pdfDoc`.
function fieldLook(pdfDoc, name) {
  return pdfDoc
    .getForm()
    .getField(name)
    .acroField.getWidgets()
    .map((widget) => {
      const da = (
        widget.dict.lookup(PDFName.of("DA")) ?? pdfDoc.getForm().getField(name).acroField.dict.lookup(PDFName.of("DA"))
      )?.decodeText();
      const normal = widget.dict.lookup(PDFName.of("AP"))?.lookup(PDFName.of("N"));
      const stream = normal instanceof PDFLib.PDFDict && !(normal instanceof PDFLib.PDFStream) ? null : normal;
      const bytes = stream ? Buffer.from(PDFLib.decodePDFRawStream(stream).decode()).toString("latin1") : null;
      return { da, appearance: bytes };
    });
}

describe("a LibreOffice form that asks readers to draw its fields", async () => {
  const source = await PDFLib.PDFDocument.load(readFileSync(join(FORMS, "libreoffice-form.pdf")));
  const { path, rects, pageHeight } = await exported("libreoffice-form.pdf", { Nationality: "French" });
  const output = await PDFLib.PDFDocument.load(readFileSync(path));

  test("the fixture asks for it (/NeedAppearances true), and the output still does", () => {
    assert.equal(asksForAppearances(source, PDFLib), true);
    assert.equal(asksForAppearances(output, PDFLib), true);
  });

  for (const reader of ["poppler", "mupdf"]) {
    test(`${reader}: the chosen nationality shows`, () => {
      const image = renderFirstPage(reader, path);
      assert.match(readInside(image, rects.Nationality, pageHeight), /French/);
    });
  }

  test("pdftotext reads the chosen value and the untouched name (on page 2)", () => {
    const text = execFileSync("pdftotext", [path, "-"], { encoding: "utf8" });
    assert.match(text, /French/);
    assert.match(text, /Ada/);
  });

  test("the changed field's /DA names a simple /DR font whose encoding has the value, never a CID font", () => {
    const [{ da }] = fieldLook(output, "Nationality");
    const name = /\/([^\s/]+)\s+[\d.]+\s+Tf/.exec(da)[1];
    const font = output.catalog
      .lookup(PDFName.of("AcroForm"))
      .lookup(PDFName.of("DR"))
      .lookup(PDFName.of("Font"))
      .lookup(PDFName.of(name));
    const subtype = font.lookup(PDFName.of("Subtype")).decodeText();
    assert.ok(["Type1", "TrueType"].includes(subtype), `${name} is ${subtype}`);
    assert.equal(font.lookup(PDFName.of("Encoding"))?.decodeText(), "WinAnsiEncoding");
  });

  test("fields whose value did not change keep their /DA and appearance as they were", () => {
    for (const name of ["Name", "Member"]) assert.deepEqual(fieldLook(output, name), fieldLook(source, name), name);
  });
});
