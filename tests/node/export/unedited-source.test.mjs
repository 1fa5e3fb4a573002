// When the export may hand on the opened file's own bytes: only while no
// element map holds an entry (every map of the editor counts, the page
// rotations whatever their value) and nothing else was changed.
import { afterEach, test } from "node:test";
import assert from "node:assert/strict";

import { clearElementMaps, elementMaps } from "../../../public/js/elements/element-maps.js";
import { setHasUnsavedChanges } from "../../../public/js/elements/editor-state.js";
import { getUneditedSourcePdfBytes } from "../../../public/js/export/unedited-source.js";
import { clearLoadedState, setCurrentPdf, setDecryptedPdfDataValue } from "../../../public/js/state/loaded-state.js";
import { setStoredMetadata, watermarkSettings } from "../../../public/js/state/page-settings.js";
import { keepPublishedValuesOn } from "../support/window-publication.mjs";

const BYTES = new TextEncoder().encode("%PDF-1.7\n%%EOF\n");
// The loaded state publishes its values as the page does, here on a stand-in.
keepPublishedValuesOn({});

// A page with one document page shown as page box 1, nothing typed into its form.
const root = () => {
  setCurrentPdf({ numPages: 1, annotationStorage: { size: 0 }, getMetadata: async () => ({ info: {} }) });
  setDecryptedPdfDataValue(BYTES, { refreshDocxSource: false });
  return { document: { querySelectorAll: () => [{ dataset: { originalPage: "1" } }] } };
};

afterEach(() => {
  clearElementMaps();
  setHasUnsavedChanges(false);
  clearLoadedState();
  setStoredMetadata(null);
  watermarkSettings.enabled = false;
});

test("an untouched document gives a copy of its bytes", async () => {
  const bytes = await getUneditedSourcePdfBytes({}, { root: root() });
  assert.deepEqual(bytes, BYTES);
  assert.notEqual(bytes, BYTES);
});

test("an entry in any element map is an edit; empty lists are not", async () => {
  const maps = [
    "annotations",
    "inputBoxes",
    "signatures",
    "images",
    "blackBoxes",
    "highlights",
    "drawings",
    "tables",
    "shapes",
    "whitedOutSpans",
    "comments",
    "linkAnnotations",
    "cropSettings",
    "pageRotations",
    "ocrTextBlocks",
  ];
  const single = { cropSettings: { top: 5 }, pageRotations: 90 };
  for (const name of maps) {
    if (!Object.hasOwn(single, name)) {
      elementMaps[name].set(1, []);
      assert.ok(await getUneditedSourcePdfBytes({}, { root: root() }), `${name}: an empty list is no edit`);
    }
    elementMaps[name].set(1, single[name] ?? [{ id: "x" }]);
    assert.equal(await getUneditedSourcePdfBytes({}, { root: root() }), null, name);
    clearElementMaps();
  }
});

test("a watermark turned on or metadata edited is an edit", async () => {
  const edits = [
    ["watermark", () => (watermarkSettings.enabled = true)],
    ["metadata", () => setStoredMetadata({ title: "Edited" })],
  ];
  for (const [name, edit] of edits) {
    const page = root();
    assert.ok(await getUneditedSourcePdfBytes({}, { root: page }), `${name}: untouched before`);
    edit();
    assert.equal(await getUneditedSourcePdfBytes({}, { root: page }), null, name);
    watermarkSettings.enabled = false;
    setStoredMetadata(null);
  }
});
