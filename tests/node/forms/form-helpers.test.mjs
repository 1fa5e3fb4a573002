// The form helpers on real files: inspection keeps the XFA packet and
// reports every kind; imported values reach the saved file (qpdf reads
// them back) and only values that mean checked tick a box; the field-list
// repair keeps widget-less fields and adds the missing widget fields
// (mutool reads the list); the top-level field of a widget and the string
// normalisation.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { FORM } from "../../fixtures/export/make-export-fixtures.mjs";
import { BROKEN, HYBRID } from "../../fixtures/forms/make-form-fixtures.mjs";
import { inspectPdfLibFormFields } from "../../../public/js/export/form-access.js";
import { buildFormReport, fieldKindName, readPdfLibFieldValue } from "../../../public/js/forms/field-inspection.js";
import {
  getPdfLibTopLevelFieldRefFromWidget,
  normalizePdfLibFieldLikeStrings,
  repairPdfLibAcroFormFieldsFromWidgets,
} from "../../../public/js/export/form-repair.js";
import { NOT_AN_OBJECT, importFormValues } from "../../../public/js/forms/value-import.js";
import {
  PDFLib,
  exportFixture,
  formFixture,
  mutoolFieldList,
  qpdfCheck,
  qpdfFieldValues,
  quietLog,
  writeScratch,
} from "./support.mjs";

const { PDFDocument, PDFName, PDFHexString, PDFString } = PDFLib;
const load = (bytes) => PDFDocument.load(bytes, { updateMetadata: false });
const saved = async (pdfDoc, options = {}) => writeScratch(await pdfDoc.save({ useObjectStreams: false, ...options }));
const acroFormOf = (pdfDoc) => pdfDoc.catalog.lookupMaybe(PDFName.of("AcroForm"), PDFLib.PDFDict);

describe("inspection of the document's own form", () => {
  test("the XFA packet survives pdf-lib's form access and the report calls the form hybrid", async () => {
    const pdfDoc = await load(formFixture("hybrid-xfa.pdf"));
    const log = quietLog();
    const { form, fields, error, hasXfa } = inspectPdfLibFormFields(pdfDoc, { PDFLib, log });
    assert.equal(error, null);
    assert.ok(form);
    assert.equal(hasXfa, true);
    assert.deepEqual(
      fields.map((field) => field.getName()),
      [HYBRID.field],
    );
    assert.ok(acroFormOf(pdfDoc).has(PDFName.of("XFA")), "the /XFA entry is back");
    // The saved file still carries the packet, as mutool sees it (pdf-lib's
    // own appearance update at save would drop it again).
    const path = await saved(pdfDoc, { updateFieldAppearances: false });
    assert.match(
      await import("node:child_process").then(({ execFileSync }) =>
        execFileSync("mutool", ["show", path, "Root/AcroForm"], { encoding: "latin1" }),
      ),
      /\/XFA \d+ 0 R/,
    );
    const report = buildFormReport(pdfDoc, { PDFLib, log });
    assert.equal(report.technology, "hybrid");
    assert.equal(report.fieldCount, 1);
    assert.equal(report.acroFieldCount, 1);
    assert.equal(report.xfaFieldCount, 0);
    assert.deepEqual(report.fields, [
      {
        name: HYBRID.field,
        kind: "text",
        value: HYBRID.value,
        required: false,
        readOnly: false,
        source: "acroform",
      },
    ]);
    assert.equal(report.warnings.length, 1);
    assert.match(report.warnings[0], /^XFA data was preserved\./);
  });

  test("a document without a form reports none and is left without one", async () => {
    const blank = await PDFDocument.create();
    blank.addPage();
    const pdfDoc = await load(await blank.save());
    const result = inspectPdfLibFormFields(pdfDoc, { PDFLib, log: quietLog() });
    assert.deepEqual([result.form, result.fields, result.error, result.hasXfa], [null, [], null, false]);
    assert.equal(acroFormOf(pdfDoc), undefined);
    const report = buildFormReport(pdfDoc, { PDFLib, log: quietLog() });
    assert.deepEqual([report.technology, report.fieldCount, report.warnings], ["none", 0, []]);
  });

  test("every kind is reported with its value, options and flags", async () => {
    const pdfDoc = await load(exportFixture("form-fields.pdf"));
    const form = pdfDoc.getForm();
    form.getTextField(FORM.text).setText("Grace");
    form.getTextField(FORM.text).enableRequired();
    form.getCheckBox(FORM.agree).check();
    form.getDropdown(FORM.dropdown).select("Peru");
    form.getDropdown(FORM.dropdown).enableReadOnly();
    form.getOptionList(FORM.list).select(["Red", "Blue"]);
    const report = buildFormReport(pdfDoc, { PDFLib, log: quietLog() });
    assert.equal(report.technology, "acroform");
    const rows = Object.fromEntries(report.fields.map((row) => [row.name, row]));
    assert.deepEqual(rows[FORM.text], {
      name: FORM.text,
      kind: "text",
      value: "Grace",
      required: true,
      readOnly: false,
      source: "acroform",
    });
    assert.deepEqual(
      [rows[FORM.agree].kind, rows[FORM.agree].value, "options" in rows[FORM.agree]],
      ["checkbox", true, false],
    );
    assert.deepEqual([rows[FORM.accepted].kind, rows[FORM.accepted].value], ["checkbox", false]);
    assert.deepEqual(rows[FORM.dropdown], {
      name: FORM.dropdown,
      kind: "dropdown",
      value: ["Peru"],
      options: FORM.countries,
      required: false,
      readOnly: true,
      source: "acroform",
    });
    assert.deepEqual([rows[FORM.list].kind, rows[FORM.list].value], ["optionlist", ["Red", "Blue"]]);
    assert.deepEqual(
      [rows[FORM.radio].kind, rows[FORM.radio].value, rows[FORM.radio].options],
      ["radiogroup", null, FORM.sizes],
    );
  });

  test("a field that cannot be read answers null with the error; unknown kinds are PDFField", async () => {
    const pdfDoc = await load(exportFixture("form-fields.pdf"));
    const field = pdfDoc.getForm().getTextField(FORM.text);
    // A rich-text field without its plain value is one pdf-lib refuses to read.
    field.acroField.dict.set(PDFName.of("Ff"), pdfDoc.context.obj(1 << 25));
    const read = readPdfLibFieldValue(field, PDFLib);
    assert.equal(read.type, "PDFTextField");
    assert.equal(read.value, null);
    assert.equal(typeof read.error, "string");
    assert.equal(fieldKindName({}, PDFLib), "PDFField");
    assert.deepEqual(readPdfLibFieldValue({ getName: () => "x" }, PDFLib), { type: "PDFField", value: null });
  });
});

describe("import of form values", () => {
  async function imported(values) {
    const pdfDoc = await load(exportFixture("form-fields.pdf"));
    const formFields = new Map();
    let changes = 0;
    const result = importFormValues(pdfDoc, values, {
      PDFLib,
      formFields,
      onChanged: () => {
        changes += 1;
      },
      log: quietLog(),
    });
    return { result, formFields, changes, path: await saved(pdfDoc) };
  }

  test("a text, a tick and an unknown name: two fields in the saved file, the third skipped", async () => {
    const { result, formFields, changes, path } = await imported({
      [FORM.text]: "Ada",
      [FORM.agree]: true,
      "no.such": "x",
    });
    assert.deepEqual(result, {
      updated: [FORM.text, FORM.agree],
      skipped: [{ name: "no.such", reason: "unknown_field" }],
    });
    assert.equal(changes, 1);
    assert.deepEqual(formFields.get(FORM.agree), { actualFieldName: FORM.agree, value: true, type: "PDFCheckBox" });
    assert.equal(qpdfCheck(path).status, 0);
    const values = qpdfFieldValues(path);
    assert.equal(values[FORM.text], "Ada");
    assert.equal(values[FORM.agree], "/Yes");
  });

  test("only values that mean checked tick a box; the value is recorded unchanged", async () => {
    const cases = [
      ["false", "/Off"],
      ["Off", "/Off"],
      ["0", "/Off"],
      ["", "/Off"],
      [0, "/Off"],
      [false, "/Off"],
      [null, "/Off"],
      [{}, "/Off"],
      ["yes", "/Yes"],
      ["On", "/Yes"],
      [1, "/Yes"],
      ["Yes", "/Yes"],
    ];
    for (const [value, expected] of cases) {
      const { path, formFields } = await imported({ [FORM.agree]: value });
      assert.equal(qpdfFieldValues(path)[FORM.agree], expected, JSON.stringify(value));
      assert.equal(formFields.get(FORM.agree).value, value);
    }
    // A box whose on state is "Accepted" is ticked by that name too.
    const { path } = await imported({ [FORM.accepted]: "Accepted" });
    assert.equal(qpdfFieldValues(path)[FORM.accepted], "/Accepted");
  });

  test("lists, choices and refusals: each field on its own, the others still written", async () => {
    const { result, path, formFields } = await imported({
      [FORM.text]: ["a", "b"],
      [FORM.list]: ["Purple"],
      [FORM.dropdown]: "Peru",
      [FORM.radio]: "large",
    });
    assert.deepEqual(result.updated, [FORM.text, FORM.dropdown, FORM.radio]);
    assert.equal(result.skipped.length, 1);
    assert.equal(result.skipped[0].name, FORM.list);
    assert.notEqual(result.skipped[0].reason, "unknown_field");
    assert.match(result.skipped[0].reason, /Purple/);
    assert.equal(formFields.has(FORM.list), false);
    const values = qpdfFieldValues(path);
    assert.equal(values[FORM.text], "a,b");
    assert.equal(values[FORM.dropdown], "Peru");
    assert.equal(values[FORM.radio], `/${FORM.sizes.indexOf("large")}`);
    assert.equal(values[FORM.list], null, "the refused list keeps no value");
  });

  test("buttons and signatures are not filled; nothing updated leaves the document unchanged", async () => {
    const pdfDoc = await load(exportFixture("form-fields.pdf"));
    pdfDoc.getForm().createButton("press").addToPage("Go", pdfDoc.getPage(0), { x: 300, y: 300 });
    let changes = 0;
    const result = importFormValues(
      pdfDoc,
      { press: "x", other: 1 },
      {
        PDFLib,
        formFields: new Map(),
        onChanged: () => {
          changes += 1;
        },
        log: quietLog(),
      },
    );
    assert.deepEqual(result, {
      updated: [],
      skipped: [
        { name: "press", reason: "unsupported_field_type" },
        { name: "other", reason: "unknown_field" },
      ],
    });
    assert.equal(changes, 0);
  });

  test("anything but a plain object is refused before a field is touched", async () => {
    const pdfDoc = await load(exportFixture("form-fields.pdf"));
    for (const values of [null, undefined, [], [["a", 1]], 3, "text", new Date(), new Map([["a", 1]])]) {
      const formFields = new Map();
      assert.throws(() => importFormValues(pdfDoc, values, { PDFLib, formFields }), { message: NOT_AN_OBJECT });
      assert.equal(formFields.size, 0);
    }
  });
});

describe("repair of the field list from the widgets", () => {
  test("keeps a widget-less field, adds the missing widget field, drops the invalid and repeated entries", async () => {
    const pdfDoc = await load(formFixture("broken-field-list.pdf"));
    const log = quietLog();
    const summary = repairPdfLibAcroFormFieldsFromWidgets(pdfDoc, { PDFLib, contextLabel: "test", log });
    assert.deepEqual(summary, { repaired: true, invalidEntryCount: 1, existingFieldCount: 2, recoveredFieldCount: 3 });
    assert.ok(
      log.lines.some(([, text]) => text === "[PDF-FORM-REPAIR] test: rebuilt AcroForm Fields from widget annotations"),
    );
    const path = await saved(pdfDoc);
    assert.equal(qpdfCheck(path).status, 0);
    const listed = mutoolFieldList(path);
    // "visible.name" is the field "name" under the top-level field "visible".
    assert.deepEqual(
      listed.map((entry) => entry.name),
      [BROKEN.hidden, BROKEN.check, BROKEN.text.split(".")[0]],
    );
    assert.equal(listed[0].value, BROKEN.hiddenValue);
    // pdf-lib can now read every field, the hidden one with its value.
    const again = await load(await pdfDoc.save());
    const names = again
      .getForm()
      .getFields()
      .map((field) => field.getName());
    assert.deepEqual(names, [BROKEN.hidden, BROKEN.check, BROKEN.text]);
    assert.equal(again.getForm().getTextField(BROKEN.hidden).getText(), BROKEN.hiddenValue);
  });

  test("a list that already matches is left alone; a missing list is rebuilt from the widgets", async () => {
    const matching = await load(exportFixture("form-fields.pdf"));
    const before = acroFormOf(matching).get(PDFName.of("Fields")).toString();
    const summary = repairPdfLibAcroFormFieldsFromWidgets(matching, { PDFLib, log: quietLog() });
    assert.deepEqual(summary, { repaired: false, invalidEntryCount: 0, existingFieldCount: 6, recoveredFieldCount: 0 });
    assert.equal(acroFormOf(matching).get(PDFName.of("Fields")).toString(), before);

    const missing = await load(exportFixture("form-fields.pdf"));
    acroFormOf(missing).delete(PDFName.of("Fields"));
    const rebuilt = repairPdfLibAcroFormFieldsFromWidgets(missing, { PDFLib, log: quietLog() });
    assert.deepEqual(rebuilt, { repaired: true, invalidEntryCount: 0, existingFieldCount: 0, recoveredFieldCount: 6 });
    const path = await saved(missing);
    assert.deepEqual(
      Object.keys(qpdfFieldValues(path)).sort(),
      [FORM.text, FORM.agree, FORM.accepted, FORM.dropdown, FORM.list, FORM.radio].sort(),
    );
  });

  test("nothing to repair without a document structure, a form or any field", async () => {
    const log = quietLog();
    assert.deepEqual(repairPdfLibAcroFormFieldsFromWidgets({}, { PDFLib, log }), {
      repaired: false,
      invalidEntryCount: 0,
      existingFieldCount: 0,
      recoveredFieldCount: 0,
    });
    const blank = await PDFDocument.create();
    blank.addPage();
    assert.equal(repairPdfLibAcroFormFieldsFromWidgets(blank, { PDFLib, log }).repaired, false);
  });
});

describe("the top-level field of a widget", () => {
  test("climbs /Parent to the top and stops at a repeated reference", async () => {
    const pdfDoc = await PDFDocument.create();
    const { context } = pdfDoc;
    const top = context.register(context.obj({ FT: "Tx", T: PDFName.of("top") }));
    const middle = context.register(context.obj({ Parent: top, T: PDFString.of("middle") }));
    const widgetDict = context.obj({ Type: "Annot", Subtype: "Widget", Parent: middle });
    const widget = context.register(widgetDict);
    assert.equal(getPdfLibTopLevelFieldRefFromWidget(pdfDoc, widget, widgetDict, PDFLib), top);
    // The name-typed /T of the top field was rewritten as a hex string of its text.
    assert.ok(context.lookup(top).get(PDFName.of("T")) instanceof PDFHexString);
    assert.equal(context.lookup(top).get(PDFName.of("T")).decodeText(), "top");

    const a = context.nextRef();
    const b = context.nextRef();
    context.assign(a, context.obj({ Parent: b, T: PDFString.of("a") }));
    context.assign(b, context.obj({ Parent: a, T: PDFString.of("b") }));
    const loopDict = context.obj({ Subtype: "Widget", Parent: a });
    assert.equal(getPdfLibTopLevelFieldRefFromWidget(pdfDoc, context.register(loopDict), loopDict, PDFLib), b);

    const own = context.obj({ Subtype: "Widget", FT: "Btn" });
    const ownRef = context.register(own);
    assert.equal(getPdfLibTopLevelFieldRefFromWidget(pdfDoc, ownRef, own, PDFLib), ownRef);
    const orphan = context.obj({ Subtype: "Widget" });
    assert.equal(getPdfLibTopLevelFieldRefFromWidget(pdfDoc, context.register(orphan), orphan, PDFLib), null);
  });

  test("name-typed strings are rewritten; /V only in text fields", async () => {
    const { context } = await PDFDocument.create();
    const text = context.obj({ FT: "Tx", T: PDFName.of("who"), DA: PDFName.of("Helv"), V: PDFName.of("Ann") });
    assert.equal(normalizePdfLibFieldLikeStrings(text, PDFLib), 3);
    assert.equal(text.get(PDFName.of("V")).decodeText(), "Ann");
    assert.ok(text.get(PDFName.of("DA")) instanceof PDFString);
    assert.equal(normalizePdfLibFieldLikeStrings(text, PDFLib), 0, "already normalised");
    const box = context.obj({ FT: "Btn", T: PDFName.of("tick"), V: PDFName.of("Yes") });
    assert.equal(normalizePdfLibFieldLikeStrings(box, PDFLib), 1);
    assert.equal(box.get(PDFName.of("V")), PDFName.of("Yes"));
  });
});
