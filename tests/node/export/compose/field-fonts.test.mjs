// Form field appearances in the scripts their texts are written in, checked
// with qpdf, mutool and poppler: a field whose value or options Helvetica
// cannot encode is drawn in one face that has all of it, at the save and
// when flattening; a field no single face covers stops the export.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { exportFontsOf } from "../../../../public/js/export/compose/export-fonts.js";
import { drawFieldAppearancesInTheirFaces } from "../../../../public/js/export/compose/field-fonts.js";
import { ExportRefusal } from "../../../../public/js/export/engine-seams.js";
import { flattenAcroForm } from "../../../../public/js/export/flatten.js";
import { saveWithoutUnreachableObjects } from "../../../../public/js/export/prune.js";
import { PDFLib, run, writeScratch } from "../support.mjs";

const STAGED = fileURLToPath(new URL("../../../../build/public/", import.meta.url));
const FORM_FIXTURES = fileURLToPath(new URL("../../../fixtures/forms/", import.meta.url));
// The library itself: the staged js/fontkit.umd.min.js is the page's loader of it.
createRequire(import.meta.url)(join(STAGED, "lib", "lazy", "fontkit.umd.min.js"));
const { fontkit } = globalThis;
const utf8 = (command, args) => Buffer.from(run(command, args), "latin1").toString("utf8");

const stagedFetch = async (url) => {
  const bytes = readFileSync(join(STAGED, url));
  return {
    ok: true,
    status: 200,
    arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
  };
};

// A document with the fields `make(form, page)` adds (placed before their
// texts are set, as pdf-lib would draw them in Helvetica); its export fonts
// read the staged files.
async function formDocument(make) {
  const pdfDoc = await PDFLib.PDFDocument.create();
  pdfDoc.registerFontkit(fontkit);
  const page = pdfDoc.addPage([500, 400]);
  make(pdfDoc.getForm(), page);
  exportFontsOf(pdfDoc, { fetchImpl: stagedFetch, PDFLib, log: { warn() {} } });
  return pdfDoc;
}

const box = (y) => ({ x: 40, y, width: 300, height: 30 });

describe("field appearances", () => {
  test("at the save: a Hebrew value, Cyrillic options and a Latin value each show in a face that has them", async () => {
    const pdfDoc = await formDocument((form, page) => {
      const hebrew = form.createTextField("hebrew");
      hebrew.addToPage(page, box(300));
      hebrew.setText("שלום");
      const colours = form.createDropdown("colours");
      colours.addToPage(page, box(200));
      colours.setOptions(["Красный", "Синий"]);
      colours.select("Синий");
      const latin = form.createTextField("latin");
      latin.addToPage(page, box(100));
      latin.setText("Plain words");
    });
    await drawFieldAppearancesInTheirFaces(pdfDoc, { PDFLib });
    const path = writeScratch(
      await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: true, PDFLib }),
      "field-faces.pdf",
    );
    assert.match(run("qpdf", ["--check", path]), /No syntax or stream encoding errors/);
    const drawn = utf8("mutool", ["draw", "-q", "-F", "txt", "-o", "-", path, "1"]);
    assert.ok(drawn.includes("Синий") && drawn.includes("Plain words"), drawn);
    assert.ok(/שלום|םולש/.test(drawn), drawn);
    const fonts = utf8("pdffonts", [path]);
    assert.match(fonts, /NotoSansHebrew-Regular/);
    assert.match(fonts, /LiberationSans/);
  });

  test("when flattening: a Chinese value is baked into the page and reads back", async () => {
    const pdfDoc = await formDocument((form, page) => {
      const field = form.createTextField("greeting");
      field.addToPage(page, box(300));
      field.setText("你好 世界");
    });
    const report = await flattenAcroForm(pdfDoc, { hasXfa: false, widgetCount: 1, PDFLib });
    assert.equal(report.flattenedFieldCount, 1);
    const path = writeScratch(
      await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: false, PDFLib }),
      "flattened-faces.pdf",
    );
    assert.match(utf8("pdftotext", [path, "-"]), /你好 世界/);
    const objects = Object.values(JSON.parse(run("qpdf", ["--json", path])).qpdf[1]).map((entry) => entry.value);
    assert.equal(objects.filter((value) => value?.["/Subtype"] === "/Widget").length, 0);
  });

  test("a hybrid form keeps its XFA packet, which pdf-lib drops whenever a field reaches for its form", async () => {
    const pdfDoc = await PDFLib.PDFDocument.load(readFileSync(join(FORM_FIXTURES, "hybrid-xfa.pdf")));
    pdfDoc.registerFontkit(fontkit);
    exportFontsOf(pdfDoc, { fetchImpl: stagedFetch, PDFLib, log: { warn() {} } });
    const quiet = console.warn;
    console.warn = () => {};
    try {
      await drawFieldAppearancesInTheirFaces(pdfDoc, { PDFLib, everyField: true });
    } finally {
      console.warn = quiet;
    }
    const path = writeScratch(
      await pdfDoc.save({ useObjectStreams: false, updateFieldAppearances: false }),
      "hybrid-kept.pdf",
    );
    assert.match(run("mutool", ["show", path, "Root/AcroForm"]), /\/XFA \d+ 0 R/);
  });

  test("a value no single face has stops the export, naming the text", async () => {
    const pdfDoc = await formDocument((form, page) => {
      const field = form.createTextField("mixed");
      field.addToPage(page, box(300));
      field.setText("אדום أحمر");
    });
    await assert.rejects(
      drawFieldAppearancesInTheirFaces(pdfDoc, { PDFLib }),
      (error) =>
        error instanceof ExportRefusal &&
        error.message ===
          'The text "אדום أحمر" cannot be drawn in one form field: no font of this editor has all of its characters.',
    );
  });
});
