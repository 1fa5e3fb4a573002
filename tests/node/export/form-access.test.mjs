// The export's saves keep a hybrid form's XFA packet, which pdf-lib
// deletes whenever its form is asked for (also inside field updates):
// mutool finds /XFA in the saved and in the password-protected file.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { withXfaKept } from "../../../public/js/export/form-access.js";
import { applyPasswordProtectionToBytes } from "../../../public/js/export/password.js";
import { revision6Entries } from "../../../packages/core/src/encryption/index.ts";
import { saveWithoutUnreachableObjects } from "../../../public/js/export/prune.js";
import { HYBRID } from "../../fixtures/forms/make-form-fixtures.mjs";
import { PDFLib, run, writeScratch } from "./support.mjs";

const HYBRID_BYTES = readFileSync(join(import.meta.dirname, "../../fixtures/forms/hybrid-xfa.pdf"));
const hasXfa = (pdfDoc) => pdfDoc.catalog.lookup(PDFLib.PDFName.of("AcroForm")).has(PDFLib.PDFName.of("XFA"));
const root = { console: { log() {}, warn() {}, error() {} } };

async function editedHybrid() {
  const pdfDoc = await PDFLib.PDFDocument.load(HYBRID_BYTES);
  // A changed value makes the save draw the field anew.
  withXfaKept(pdfDoc, PDFLib, () => pdfDoc.getForm().getTextField(HYBRID.field).setText("Changed"));
  assert.equal(hasXfa(pdfDoc), true);
  return pdfDoc;
}

test("the save and the password protection keep the XFA packet while drawing field appearances", async () => {
  const saved = await saveWithoutUnreachableObjects(await editedHybrid(), { updateFieldAppearances: true, PDFLib });
  const path = writeScratch(saved, "hybrid-saved.pdf");
  assert.match(run("mutool", ["show", path, "Root/AcroForm"]), /\/XFA \d+ 0 R/);
  assert.match(run("mutool", ["show", path, "Root/AcroForm/XFA"]), /<xdp:xdp/);

  const locked = await applyPasswordProtectionToBytes(saved, "pw", {}, { PDFLib, root, revision6Entries });
  const lockedPath = writeScratch(locked, "hybrid-locked.pdf");
  assert.match(run("mutool", ["show", "-p", "pw", lockedPath, "Root/AcroForm"]), /\/XFA \d+ 0 R/);
});

test("the packet comes back after a use that fails or settles later, and nothing is added without one", async () => {
  const pdfDoc = await PDFLib.PDFDocument.load(HYBRID_BYTES);
  assert.throws(
    () =>
      withXfaKept(pdfDoc, PDFLib, () => {
        pdfDoc.getForm();
        throw new Error("boom");
      }),
    { message: "boom" },
  );
  assert.equal(hasXfa(pdfDoc), true);
  const later = withXfaKept(pdfDoc, PDFLib, async () => {
    await null;
    pdfDoc.getForm();
    return 7;
  });
  assert.equal(await later, 7);
  assert.equal(hasXfa(pdfDoc), true);
  const plain = await PDFLib.PDFDocument.create();
  plain.getForm();
  withXfaKept(plain, PDFLib, () => plain.getForm());
  assert.equal(hasXfa(plain), false);
});
