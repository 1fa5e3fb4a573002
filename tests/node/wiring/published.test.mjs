// The table of names published on window: one row per name, every owner and
// source a module that exists and exports what the row reads, and features
// still to come marked as such.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { PUBLISHED_NAMES, isLater } from "../../../public/js/wiring/published.js";

const pageJs = (path) => fileURLToPath(new URL(`../../../public/js/${path}`, import.meta.url));
const KINDS = ["function", "value", "live"];
const USES = ["contract", "test", "unread"];

test("each name is listed once, with a known kind and use", () => {
  const names = PUBLISHED_NAMES.map((row) => row.name);
  assert.deepEqual(
    names.filter((name, index) => names.indexOf(name) !== index),
    [],
  );
  for (const row of PUBLISHED_NAMES) {
    assert.ok(KINDS.includes(row.kind), `${row.name}: kind ${row.kind}`);
    assert.ok(USES.includes(row.use), `${row.name}: use ${row.use}`);
  }
});

test("owners of built features are scripts of the page; features to come carry no source", () => {
  for (const row of PUBLISHED_NAMES) {
    if (isLater(row)) {
      assert.equal(row.source, null, row.name);
      assert.equal(row.use, "contract", `${row.name}: a feature to come is listed because something needs it`);
    } else {
      assert.ok(existsSync(pageJs(row.owner)), `${row.name}: no owner ${row.owner}`);
    }
  }
});

test("each source names a module that exports the first step of its path", () => {
  const sourced = PUBLISHED_NAMES.filter((row) => row.source);
  assert.ok(sourced.length >= 20, "live properties and maps carry their sources");
  for (const { name, source } of sourced) {
    const [path, chain] = source.split(":");
    const exported = chain.split(".")[0].replace(/\(\)$/, "");
    const text = readFileSync(pageJs(path), "utf8");
    assert.match(
      text,
      new RegExp(`export (?:const|let|function|async function|class) ${exported}\\b|export \\{[^}]*\\b${exported}\\b`),
      `${name}: ${path} does not export ${exported}`,
    );
  }
  // Every live property says where its variable lives.
  assert.deepEqual(
    PUBLISHED_NAMES.filter((row) => row.kind === "live" && !isLater(row) && !row.source).map((row) => row.name),
    [],
  );
});

// The element model's publication as the model's own description gives it;
// `isPasswordProtected` is live here (the Lock button and the reset re-bind
// it), where the description publishes it as a value.
const MODEL_PUBLICATION = {
  value: [
    "annotations",
    "inputBoxes",
    "signatures",
    "images",
    "shapes",
    "highlights",
    "tables",
    "blackBoxes",
    "comments",
    "pageRotations",
    "whitedOutSpans",
    "whiteOutSpans",
    "ocrTextBlocks",
    "watermarkSettings",
    "pageNumberSettings",
    "currentPdf",
    "decryptedPdfData",
    "docxExportSourcePdfData",
    "originalDocxExportSourcePdfData",
    "signatureCanvas",
    "signatureCtx",
    "signatureModal",
    "boldBtn",
    "italicBtn",
    "searchInput",
    "replaceInput",
    "searchModal",
    "replaceBar",
    "toggleReplaceBtn",
  ],
  live: [
    "currentZoom",
    "previewItems",
    "selectedElement",
    "hasUnsavedChanges",
    "searchQuery",
    "searchResults",
    "currentSearchIndex",
    "replaceMode",
    "isPasswordProtected",
  ],
  function: [
    "makeElementDraggable",
    "deepCloneMap",
    "saveUndoState",
    "generatePDF",
    "hasPendingRedactions",
    "getMostVisibleEditorPage",
    "syncAllEditedTextMasks",
    "cropBoxForVisualMargins",
    "createPdfJsDocumentOptions",
    "deleteHighlight",
    "findAutomationStepIdForElement",
    "updateHandles",
    "updateInputBoxHandles",
    "generatePdfForSigning",
    "insertSignature",
    "insertImage",
    "insertShape",
    "generateId",
    "createDeleteButton",
    "attachDeleteButtonListener",
    "createRotationHandle",
    "createResizeHandles",
    "selectElement",
    "createTextResizeHandles",
    "addDeleteButtonToAnnotation",
    "adjustTextareaSize",
    "getFormFieldTypeIcon",
    "createInputBoxResizeHandles",
    "createTableElement",
    "setupTableDeleteButton",
    "createTableResizeHandles",
    "makeShapeResizable",
    "setupHoverEvents",
    "updateDeleteButtonPosition",
    "addBlankPage",
    "resetModes",
    "createBlackBoxResizeHandles",
    "updateBlackBoxHandles",
    "createCommentIndicator",
    "deletePageDirectly",
    "performSearch",
    "replaceMatch",
    "replaceAllMatches",
    "clearSearchHighlights",
    "highlightSearchResults",
    "scrollToResult",
    "updateSearchUI",
    "loadFontFace",
    "syncAutomationMapsToWindow",
    "inspectEditorFormData",
    "importEditorFormValues",
  ],
};

test("the element model's publication is in the contract, each name with its kind", () => {
  const rows = new Map(PUBLISHED_NAMES.map((row) => [row.name, row]));
  const wrong = [];
  for (const [kind, names] of Object.entries(MODEL_PUBLICATION)) {
    for (const name of names) {
      const row = rows.get(name);
      if (!row || row.use !== "contract" || row.kind !== kind)
        wrong.push(`${name}: ${row ? `${row.use} ${row.kind}` : "missing"}`);
    }
  }
  assert.deepEqual(wrong, []);
});
