// The form's own field appearances at save, on the scripts form: a value
// the field's /DR font encodes is drawn in it under its /DR name; one it
// cannot encode in a shipped face put into /DR, the rest of the /DA kept;
// check boxes and radio groups get /V from the states their widgets show,
// no kid keeps a /V of its own, and a /DA font /DR lacks becomes ZaDb;
// /NeedAppearances follows the opened form; a character no face has is
// left out of the drawing and reported, but stops the export for a field
// the editor added.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { exportFontsOf } from "../../../../public/js/export/compose/export-fonts.js";
import { daFontName, daWithFont, drawFormForSave } from "../../../../public/js/export/compose/field-appearances.js";
import { ExportRefusal } from "../../../../public/js/export/engine-seams.js";
import { saveWithoutUnreachableObjects } from "../../../../public/js/export/prune.js";
import { PDFLib, run, writeScratch } from "../support.mjs";

const STAGED = fileURLToPath(new URL("../../../../build/public/", import.meta.url));
const FORM = fileURLToPath(new URL("../../../fixtures/forms/scripts-form.pdf", import.meta.url));
createRequire(import.meta.url)(join(STAGED, "lib", "lazy", "fontkit.umd.min.js"));
const { fontkit } = globalThis;
const { PDFName, PDFHexString, PDFString, PDFBool } = PDFLib;

const stagedFetch = async (url) => {
  const bytes = readFileSync(join(STAGED, url));
  return {
    ok: true,
    status: 200,
    arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
  };
};

async function scriptsForm() {
  const pdfDoc = await PDFLib.PDFDocument.load(readFileSync(FORM));
  pdfDoc.registerFontkit(fontkit);
  exportFontsOf(pdfDoc, { fetchImpl: stagedFetch, PDFLib, log: { warn() {} } });
  return pdfDoc;
}

const acroForm = (pdfDoc) => pdfDoc.catalog.lookup(PDFName.of("AcroForm"));
const drFonts = (pdfDoc) => acroForm(pdfDoc).lookup(PDFName.of("DR")).lookup(PDFName.of("Font"));
const field = (pdfDoc, name) => pdfDoc.getForm().getField(name);
const daOf = (dict) => dict.lookup(PDFName.of("DA"))?.decodeText();
const widgetId = (pdfDoc, widget) => `${pdfDoc.context.getObjectRef(widget.dict).objectNumber}R`;

// A value as the rendering library's save leaves it: in /V, marked typed.
function typeValue(pdfDoc, typed, name, value) {
  const target = field(pdfDoc, name);
  target.acroField.dict.set(PDFName.of("V"), PDFHexString.fromText(value));
  for (const widget of target.acroField.getWidgets()) typed.add(widgetId(pdfDoc, widget));
}

// The font resources of a field's first widget's normal appearance.
function appearanceFonts(pdfDoc, name) {
  const [widget] = field(pdfDoc, name).acroField.getWidgets();
  const stream = pdfDoc.context.lookup(widget.getAppearances().normal);
  return stream.dict.lookup(PDFName.of("Resources")).lookup(PDFName.of("Font"));
}

describe("default appearance strings", () => {
  const CASES = [
    ["/Helv 0 Tf 0 g", "Helv", "F1", "/F1 0 Tf 0 g"],
    ["0 0 0.6 rg /TiRo 14 Tf", "TiRo", "NotoSansSC-Regular", "0 0 0.6 rg /NotoSansSC-Regular 14 Tf"],
    ["/A#20B 9.5 Tf 1 g", "A B", "Helv", "/Helv 9.5 Tf 1 g"],
    ["/Helv 0 Tf /ZaDb 8 Tf 0 g", "ZaDb", "Cour", "/Helv 0 Tf /Cour 8 Tf 0 g"],
    ["0 g", null, "ZaDb", "0 g /ZaDb 0 Tf"],
  ];
  for (const [da, name, renamed, expected] of CASES) {
    test(`${JSON.stringify(da)} names ${name} and, renamed, reads ${JSON.stringify(expected)}`, () => {
      assert.equal(daFontName(da), name);
      assert.equal(daWithFont(da, renamed), expected);
    });
  }
  test("a resource name with a space or a delimiter is written escaped", () => {
    assert.equal(daWithFont("/Helv 0 Tf", "A B(1)"), "/A#20B#281#29 0 Tf");
  });
});

describe("the form's appearances at save", () => {
  test("encodable values keep the /DR font; others take a shipped face added to /DR, size and colour kept", async () => {
    const pdfDoc = await scriptsForm();
    const typed = new Set();
    typeValue(pdfDoc, typed, "times", "Café Noël");
    typeValue(pdfDoc, typed, "polish", "Łukasz Żółć");
    const losses = await drawFormForSave(pdfDoc, { PDFLib, typedWidgets: typed });
    assert.deepEqual(losses, []);
    const times = field(pdfDoc, "times");
    assert.equal(daOf(times.acroField.dict), "/TiRo 12 Tf 0 g");
    assert.equal(appearanceFonts(pdfDoc, "times").get(PDFName.of("TiRo")), drFonts(pdfDoc).get(PDFName.of("TiRo")));
    const polishDa = daOf(field(pdfDoc, "polish").acroField.dict);
    const polishFont = daFontName(polishDa);
    assert.match(polishDa, /^\/\S+ 14 Tf 0 0 0\.6 rg$/);
    assert.notEqual(polishFont, "Helv");
    assert.ok(drFonts(pdfDoc).get(PDFName.of(polishFont)), `/DR holds ${polishFont}`);
    // Untyped fields keep their own appearance and /DA.
    assert.equal(daOf(field(pdfDoc, "latin").acroField.dict), "/Helv 0 Tf 0 g");
    const path = writeScratch(await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: false, PDFLib }));
    assert.match(run("qpdf", ["--check", path]), /No syntax or stream encoding errors/);
    const text = Buffer.from(run("pdftotext", [path, "-"]), "latin1").toString("utf8");
    assert.ok(text.includes("Café Noël") && text.includes("Łukasz Żółć"), text);
  });

  test("button states follow their widgets, no kid keeps its own /V, and a /DA font /DR lacks becomes ZaDb", async () => {
    const pdfDoc = await scriptsForm();
    const radio = field(pdfDoc, "choice");
    const widgets = radio.acroField.getWidgets();
    // As a save may leave them: the chosen widget shows its state but holds
    // its own /V /Off, and the group's /V is stale.
    widgets.forEach((widget, index) => widget.dict.set(PDFName.of("AS"), PDFName.of(index === 1 ? "1" : "Off")));
    widgets[1].dict.set(PDFName.of("V"), PDFName.of("Off"));
    radio.acroField.dict.set(PDFName.of("V"), PDFName.of("2"));
    const check = field(pdfDoc, "agree");
    check.acroField.getWidgets()[0].dict.set(PDFName.of("AS"), PDFName.of("Yes"));
    check.acroField.dict.set(PDFName.of("DA"), PDFString.of("/dummy__noop 0 Tf 0 g"));
    acroForm(pdfDoc).set(PDFName.of("NeedAppearances"), PDFBool.True);

    await drawFormForSave(pdfDoc, { PDFLib, needAppearances: false });
    assert.equal(radio.acroField.dict.lookup(PDFName.of("V")), PDFName.of("1"));
    assert.deepEqual(
      widgets.map((widget) => [widget.dict.lookup(PDFName.of("AS"))?.decodeText(), widget.dict.has(PDFName.of("V"))]),
      [
        ["Off", false],
        ["1", false],
        ["Off", false],
      ],
    );
    assert.equal(check.acroField.dict.lookup(PDFName.of("V")), PDFName.of("Yes"));
    assert.equal(daOf(check.acroField.dict), "/ZaDb 0 Tf 0 g");
    assert.equal(daOf(radio.acroField.dict), "/ZaDb 0 Tf 0 g");
    assert.equal(acroForm(pdfDoc).has(PDFName.of("NeedAppearances")), false);

    await drawFormForSave(pdfDoc, { PDFLib, needAppearances: true });
    assert.equal(acroForm(pdfDoc).lookup(PDFName.of("NeedAppearances")), PDFBool.True);
  });

  test("a character no face has is left out of the document's field and reported; an added field refuses", async () => {
    const pdfDoc = await scriptsForm();
    const typed = new Set();
    typeValue(pdfDoc, typed, "latin", "Stamp 𓀀 kept");
    const documentFields = new Set(
      pdfDoc
        .getForm()
        .getFields()
        .map((each) => each.getName()),
    );
    const losses = await drawFormForSave(pdfDoc, { PDFLib, typedWidgets: typed, documentFields });
    assert.deepEqual(losses, [{ field: "latin", characters: ["𓀀"] }]);
    assert.equal(field(pdfDoc, "latin").getText(), "Stamp 𓀀 kept");
    const path = writeScratch(await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: false, PDFLib }));
    assert.match(Buffer.from(run("pdftotext", [path, "-"]), "latin1").toString("utf8"), /Stamp\s+kept/);

    const added = await scriptsForm();
    const addedTyped = new Set();
    typeValue(added, addedTyped, "latin", "Stamp 𓀀");
    await assert.rejects(
      drawFormForSave(added, { PDFLib, typedWidgets: addedTyped, documentFields: new Set(["polish"]) }),
      (error) => error instanceof ExportRefusal && /𓀀/.test(error.message),
    );
  });
});
