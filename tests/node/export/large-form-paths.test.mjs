// The export's paths over large forms: one table of references instead of
// pdf-lib's scan of every object for each widget, and loops that give the
// window its turn.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { exportFontsOf } from "../../../public/js/export/compose/export-fonts.js";
import { drawFormForSave } from "../../../public/js/export/compose/field-appearances.js";
import { objectRefLookup } from "../../../public/js/export/object-refs.js";
import { createPacer } from "../../../public/js/export/turns.js";
import { annotationsDocument } from "../../fixtures/export/annotations-document.mjs";
import { PDFLib } from "./support.mjs";

const STAGED = fileURLToPath(new URL("../../../build/public/", import.meta.url));
createRequire(import.meta.url)(join(STAGED, "lib", "lazy", "fontkit.umd.min.js"));
const { fontkit } = globalThis;
const stagedFetch = async (url) => {
  const bytes = readFileSync(join(STAGED, url));
  return {
    ok: true,
    status: 200,
    arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
  };
};

// Counts the walks over every object of `context` (pdf-lib's getObjectRef
// and enumerateIndirectObjects both copy the whole table).
function countWalks(context) {
  const counter = { walks: 0 };
  const table = context.indirectObjects;
  const entries = table.entries.bind(table);
  table.entries = () => {
    counter.walks += 1;
    return entries();
  };
  return counter;
}

test("the reference table answers what pdf-lib's scan answers, and is made again only for new objects", async () => {
  const pdfDoc = await PDFLib.PDFDocument.load(annotationsDocument({ pages: 3, annotations: 30, fields: 10 }));
  const { context } = pdfDoc;
  const refOf = objectRefLookup(context);
  const counter = countWalks(context);
  for (const [ref, object] of context.enumerateIndirectObjects()) assert.equal(refOf(object), ref);
  assert.equal(refOf(context.obj({})), undefined, "a direct object has no reference");
  const before = counter.walks;
  for (const [, object] of context.enumerateIndirectObjects()) refOf(object);
  assert.equal(counter.walks - before, 1, "the loop's own walk only: the table was not made again");
  const added = context.obj({ Added: true });
  const ref = context.register(added);
  assert.equal(refOf(added), ref, "an object registered later is found");
});

test("drawing the appearances of a form walks its objects a fixed number of times, whatever its size", async () => {
  const walksFor = async (fields) => {
    const pdfDoc = await PDFLib.PDFDocument.load(annotationsDocument({ pages: 4, annotations: fields * 2, fields }));
    pdfDoc.registerFontkit(fontkit);
    exportFontsOf(pdfDoc, { fetchImpl: stagedFetch, PDFLib, log: { warn() {} } });
    // Every field drawn once, so only the typed one is drawn again: each
    // widget is looked up among the typed ones by its reference.
    pdfDoc.getForm().updateFieldAppearances();
    const [first] = pdfDoc.getForm().getFields()[0].acroField.getWidgets();
    const typed = new Set([`${pdfDoc.context.getObjectRef(first.dict).objectNumber}R`]);
    const counter = countWalks(pdfDoc.context);
    await drawFormForSave(pdfDoc, { PDFLib, typedWidgets: typed });
    return counter.walks;
  };
  const small = await walksFor(20);
  const large = await walksFor(400);
  // One walk per widget (pdf-lib's getObjectRef) would add 380.
  assert.ok(large - small < 10, `${small} walks for 20 fields, ${large} for 400`);
});

test("the pacer lets the window run only once its turn has been used", async () => {
  let clock = 0;
  let turns = 0;
  const pace = createPacer({ turnMs: 40, now: () => clock, yieldNow: async () => void (turns += 1) });
  for (const step of [10, 10, 10, 15, 5, 39, 1, 100]) {
    clock += step;
    await pace();
  }
  // Used up at 45 ms (a turn), at 85 ms (45 after it), and at 185 ms.
  assert.equal(turns, 3);
});
