// Imported form values written into the document's own fields, read back
// by qpdf; which values tick a check box; the form preflight; unique names
// for created fields.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { FORM } from "../../fixtures/export/make-export-fixtures.mjs";
import { meansChecked, replayImportedFormValues } from "../../../public/js/export/form-values.js";
import { createFieldNameRegistry, inspectFormFields, preflightForm } from "../../../public/js/export/form-preflight.js";
import { saveWithoutUnreachableObjects } from "../../../public/js/export/prune.js";
import { flattenAcroForm } from "../../../public/js/export/flatten.js";
import { readFileSync } from "node:fs";
import { PDFLib, exportFixture, qpdfCheck, qpdfFieldValues, run, writeScratch } from "./support.mjs";
import { BROKEN, HYBRID } from "../../fixtures/forms/make-form-fixtures.mjs";
import { formFixture, mutoolFieldList } from "../forms/support.mjs";

const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");

const entry = (name, value, type) => [name, { actualFieldName: name, value, type }];

async function replayed(entries) {
  const pdfDoc = await PDFLib.PDFDocument.load(exportFixture("form-fields.pdf"));
  const { form } = inspectFormFields(pdfDoc, "test", { PDFLib });
  const written = replayImportedFormValues(form, new Map(entries), PDFLib);
  const path = writeScratch(await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: true, PDFLib }));
  return { written, path };
}

describe("imported values in the exported fields", () => {
  test("each kind of field reads back its value", async () => {
    const { written, path } = await replayed([
      entry(FORM.text, "Ada Lovelace", "PDFTextField"),
      entry(FORM.agree, "yes", "PDFCheckBox"),
      entry(FORM.accepted, "Accepted", "PDFCheckBox"),
      entry(FORM.dropdown, "Japan", "PDFDropdown"),
      entry(FORM.list, ["Red", "Blue"], "PDFOptionList"),
      entry(FORM.radio, "large", "PDFRadioGroup"),
    ]);
    assert.equal(written, 6);
    assert.equal(qpdfCheck(path).status, 0);
    const values = qpdfFieldValues(path);
    assert.equal(values[FORM.text], "Ada Lovelace");
    assert.equal(values[FORM.agree], "/Yes");
    assert.equal(values[FORM.accepted], "/Accepted");
    assert.equal(values[FORM.dropdown], "Japan");
    assert.deepEqual(values[FORM.list], ["Red", "Blue"]);
    // pdf-lib names radio states by option position; /Opt maps state 1 to "large".
    assert.equal(values[FORM.radio], `/${FORM.sizes.indexOf("large")}`);
  });

  test("values meaning unchecked leave a box unticked; missing fields and nameless entries are skipped", async () => {
    for (const value of ["Off", "false", "0", "", "no", null, 0, false]) {
      const { path } = await replayed([entry(FORM.agree, value, "PDFCheckBox")]);
      assert.equal(qpdfFieldValues(path)[FORM.agree], "/Off", JSON.stringify(value));
    }
    const { written } = await replayed([
      entry("no.such.field", "x", "PDFTextField"),
      ["nameless", { value: "x", type: "PDFTextField" }],
      entry(FORM.dropdown, "Atlantis", "PDFDropdown"),
      entry(FORM.text, null, "PDFTextField"),
    ]);
    assert.equal(written, 2, "the unknown option is logged and skipped; the rest continue");
  });

  test("what ticks a check box", () => {
    const cases = [
      [true, null, true],
      ["true", null, true],
      [" Yes ", null, true],
      ["ON", null, true],
      ["1", null, true],
      [1, null, true],
      ["checked", null, true],
      ["Accepted", "Accepted", true],
      ["accepted", "Accepted", false],
      ["Off", "Off", false],
      ["Off", null, false],
      ["false", null, false],
      ["0", null, false],
      [0, null, false],
      ["", null, false],
      [null, null, false],
      [undefined, null, false],
      [{}, null, false],
      [Number.NaN, null, false],
    ];
    for (const [value, onValue, expected] of cases)
      assert.equal(meansChecked(value, onValue), expected, `${JSON.stringify(value)} ${onValue}`);
  });
});

describe("the form preflight and created field names", () => {
  test("widgets are counted; a document without a form is left without one", async () => {
    const form = await PDFLib.PDFDocument.load(exportFixture("form-fields.pdf"));
    assert.deepEqual(preflightForm(form, { PDFLib }), {
      hasXfa: false,
      widgetCount: 7,
      formStructureError: false,
    });
    const plain = await PDFLib.PDFDocument.load(exportFixture("inherited-pages.pdf"));
    assert.deepEqual(preflightForm(plain, { PDFLib }), {
      hasXfa: false,
      widgetCount: 0,
      formStructureError: false,
    });
    assert.equal(plain.catalog.has(PDFLib.PDFName.of("AcroForm")), false);
  });

  test("the preflight repairs a field list that misses its widgets' fields; the inspection keeps an XFA packet", async () => {
    const broken = await PDFLib.PDFDocument.load(formFixture("broken-field-list.pdf"));
    assert.deepEqual(preflightForm(broken, { PDFLib }), { hasXfa: false, widgetCount: 2, formStructureError: false });
    const repaired = writeScratch(await broken.save());
    assert.equal(qpdfCheck(repaired).status, 0);
    assert.deepEqual(
      mutoolFieldList(repaired).map((entry) => entry.name),
      [BROKEN.hidden, BROKEN.check, BROKEN.text.split(".")[0]],
    );

    const hybrid = await PDFLib.PDFDocument.load(formFixture("hybrid-xfa.pdf"));
    const { fields, hasXfa, error } = inspectFormFields(hybrid, "test", { PDFLib });
    assert.deepEqual([fields.map((field) => field.getName()), hasXfa, error], [[HYBRID.field], true, null]);
    const kept = writeScratch(await hybrid.save({ updateFieldAppearances: false }));
    assert.match(run("mutool", ["show", kept, "Root/AcroForm"]), /\/XFA \d+ 0 R/);
  });

  test("a taken name gets the first free suffix", () => {
    const ensureUniqueFieldName = createFieldNameRegistry(["text_p1_10_20", "text_p1_10_20_1"]);
    assert.deepEqual(["text_p1_10_20", "text_p1_10_20", "radio_p2_5_5", "radio_p2_5_5"].map(ensureUniqueFieldName), [
      "text_p1_10_20_2",
      "text_p1_10_20_3",
      "radio_p2_5_5",
      "radio_p2_5_5_1",
    ]);
  });
});

describe("flattening", () => {
  test("fields are baked into the page and their widgets leave it", async () => {
    const pdfDoc = await PDFLib.PDFDocument.load(exportFixture("form-fields.pdf"));
    const { form } = inspectFormFields(pdfDoc, "test", { PDFLib });
    replayImportedFormValues(form, new Map([entry(FORM.text, "Baked In", "PDFTextField")]), PDFLib);
    const report = await flattenAcroForm(pdfDoc, { hasXfa: false, widgetCount: 7, PDFLib });
    assert.deepEqual(report, {
      engineUsed: "editor-pdf-lib-flatten",
      flattenedFieldCount: 6,
      widgetCount: 7,
      warnings: [],
    });
    const path = writeScratch(await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: true, PDFLib }));
    assert.equal(qpdfCheck(path).status, 0);
    // qpdf warns (and fails here) about any widget left without its field.
    assert.deepEqual(qpdfFieldValues(path), {});
    const pdf = await pdfjs.getDocument({ data: new Uint8Array(readFileSync(path)), verbosity: 0 }).promise;
    assert.deepEqual(
      (await (await pdf.getPage(1)).getAnnotations()).map((annotation) => annotation.subtype),
      [],
    );
    assert.match(run("pdftotext", [path, "-"]), /Baked In/);
  });

  test("widgets that no field can be recovered from stop the flattening", async () => {
    const pdfDoc = await PDFLib.PDFDocument.load(exportFixture("inherited-pages.pdf"));
    await assert.rejects(flattenAcroForm(pdfDoc, { hasXfa: false, widgetCount: 2, PDFLib }), {
      message: "Flatten requested but no usable AcroForm fields were available after widget repair.",
    });
  });
});
