// The names the page publishes on `window`: the contract with its classic
// scripts, the host's scripts and automation, and under one object what the
// tests read. Modules call each other through imports; the window carries
// only what is listed here, and each row is there because the contract
// promises it (PROMISED_NAMES) or something reads it: the use of each row
// is computed from its readers (scripts/window-readers.mjs). Each row:
//   name;
//   kind: "function", "value", or "live" (a getter bound to the owner's own
//     variable, for state that is re-bound; with a setter where other
//     scripts may set it);
//   owner: the script under js/ that owns it: a classic script, which
//     declares it itself, or a module, whose `windowPublication()` hands it
//     to the one writer of the window (publish-window.js); or
//     "later: <feature>" for a feature not built yet (listed, not expected
//     on the page);
//   scope: "window" (a property of the window) or "test" (a property of the
//     test object `window.__QUILLSPAN_TEST__`, for what only the tests and
//     benches read);
//   source: for the check that the window shows the owner's own value, the
//     module that keeps it and a path of its exports ("()" calls it);
//   lazy: made on first use (by the first load, the first report); the page
//     check takes it only once present.
// Imports nothing.

/**
 * A live property: a getter (and a setter, where other scripts may set it)
 * bound to the owner's own variable. `ifAbsent`: defined only when the
 * window has no property of that name yet.
 * @typedef {{get: () => unknown, set?: (value: any) => void, ifAbsent?: boolean}} LiveProperty
 */
/**
 * What one owning module hands the window's writer, by row: plain values
 * (functions included) and live properties, on the window and under the
 * test object. A lazy row may be absent (the owner publishes it once made,
 * through the `publishWindowValue` hook).
 * @typedef {object} Publication
 * @property {Record<string, unknown>} [values]
 * @property {Record<string, LiveProperty>} [live]
 * @property {Record<string, unknown>} [testValues]
 * @property {Record<string, LiveProperty>} [testLive]
 */

const rows = [];

function add(kind, owner, entries, { lazy = false, scope = "window" } = {}) {
  for (const entry of entries) {
    const [name, source = null] = Array.isArray(entry) ? entry : [entry];
    rows.push(Object.freeze({ name, kind, owner, scope, source, lazy }));
  }
}

/** Rows published under the test object. */
function addForTests(kind, owner, entries, options = {}) {
  add(kind, owner, entries, { ...options, scope: "test" });
}

// The test object itself.
add("value", "wiring/test-object.js", ["__QUILLSPAN_TEST__"]);

const MAPS = "elements/element-maps.js:elementMaps";

// Classic scripts: their top-level declarations are window properties.
add("value", "desktop-bridge.js", ["isDesktopApp", "DesktopAPI"]);
add("function", "notifications.js", ["showToast", "showLoadingOverlay", "hideLoadingOverlay", "closeModal"]);
add("function", "theme-boot.js", ["querySelector", "querySelectorAll"]);
add("value", "notifications.js", ["onToastDontShowAgain"]);

// The element model and the editor state held with it.
// The element maps on window, each under its own name, the edited-span map
// also as whiteOutSpans (the kind table's published maps, which
// tests/node/elements/kinds.test.mjs holds to this list).
const ELEMENT_MAP_NAMES = Object.freeze([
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
  "ocrTextBlocks",
]);
const ELEMENT_MAP_ROWS = Object.freeze([
  ...ELEMENT_MAP_NAMES.map((name) => [name, `${MAPS}.${name}`]),
  ["whiteOutSpans", `${MAPS}.whitedOutSpans`],
]);
add("value", "elements/publish.js", ELEMENT_MAP_ROWS);
add("function", "elements/publish.js", [
  "generateId",
  "deepCloneMap",
  "findAutomationStepIdForElement",
  "syncAutomationMapsToWindow",
]);
add("live", "elements/publish.js", [
  ["hasUnsavedChanges", "elements/editor-state.js:getHasUnsavedChanges()"],
  ["selectedElement", "elements/editor-state.js:getSelectedElement()"],
]);
// The open document's file name: live over the state module's variable, which other scripts may set.
add("live", "state/document-name.js", [["originalPDFFilename", "state/document-name.js:getOriginalPDFFilename()"]]);
add("value", "state/loaded-state.js", [
  ["currentPdf", "state/loaded-state.js:getCurrentPdf()"],
  ["decryptedPdfData", "state/loaded-state.js:getDecryptedPdfData()"],
  "docxExportSourcePdfData",
  "originalDocxExportSourcePdfData",
]);

// Shell.
addForTests("value", "shell/index.js", ["toolbarButtons"]);
addForTests("function", "shell/index.js", ["applyTheme", "toggleToolbar", "showEditorControls", "resetEditor"]);

// Opening and rendering.
add("live", "document/index.js", [["__marramPagesLoading", "state/loaded-state.js:getPagesLoading()"]]);
add("value", "render/engine-reports.js", [
  "__QUILLSPAN_ENGINE_MODE",
  ["__QUILLSPAN_LAST_ENGINE_REPORTS", "render/engine-reports.js:ENGINE_REPORTS"],
]);
add("function", "document/index.js", ["createPdfJsDocumentOptions", "docxDebugLog"]);
addForTests("value", "elements/publish.js", [["formFields", "elements/element-maps.js:formFields"]]);
addForTests("function", "document/index.js", [
  "getPdfWorker",
  "processSelectedFiles",
  "createBlankPdf",
  "appendMultiplePdfs",
  "loadPdf",
  "ensurePdfJsWorkerWarm",
  "updateScaleFactors",
  "setWatchdogs",
]);

// Export.
add("function", "export/index.js", [
  "generatePDF",
  "hasPendingRedactions",
  "generatePdfForSigning",
  "nativeSaveOrDownload",
  ["cropBoxForVisualMargins", "export/compose/placement.js:cropBoxForVisualMargins"],
]);
addForTests("function", "export/index.js", ["bytesToBase64", "applyPasswordProtectionToBytes"]);
add("function", "export/split/index.js", ["executeSplit"]);
add("live", "export/index.js", [["isPasswordProtected", "state/page-settings.js:getIsPasswordProtected()"]]);

// Personal data and the edited-span removals.
addForTests("function", "export/index.js", ["processEditedSpans", "buildPendingPiiAnnotationTextOverrides"]);
addForTests("live", "pii/index.js", [
  ["pendingPiiRedactions", "pii/state.js:piiState.pendingPiiRedactions"],
  ["pendingPiiAnnotationRedactions", "pii/state.js:piiState.pendingPiiAnnotationRedactions"],
]);
addForTests("live", "pii/index.js", [["piiMaskRects", "pii/state.js:piiState.piiMaskRects"]]);

// Fonts.
add("function", "fonts/index.js", ["loadFontFace"]);
addForTests("value", "fonts/index.js", [["FONT_MANIFEST", "fonts/manifest.js:FONT_MANIFEST"]]);

// Zoom, panning and current page.
add("live", "view/index.js", [["currentZoom", "state/view-state.js:getCurrentZoom()"]]);
addForTests("live", "view/index.js", [["currentPageNum", "state/view-state.js:getCurrentPageNum()"]]);
add("function", "view/index.js", ["getMostVisibleEditorPage"]);
addForTests("function", "view/index.js", ["updateZoom", "scrollToPage"]);

// Thumbnails and page operations.
add("live", "pages/index.js", [["previewItems", "pages/pane-state.js:pane.previewItems"]]);
addForTests("live", "pages/index.js", [["lastFocusArea", "pages/pane-state.js:pane.lastFocusArea"]]);
add("function", "pages/index.js", ["deletePageDirectly", "addBlankPage"]);
addForTests("function", "pages/index.js", [
  "createPreviewThumbnails",
  "deleteSelectedPreviewPages",
  "reorderPages",
  "setPageRotation",
  "whenPageRotationsIdle",
  "waitForPendingPageSave",
]);

// Undo and re-render.
add("function", "history/index.js", ["saveUndoState"]);
addForTests("function", "history/index.js", ["undo", "redo", "rerenderAnnotations"]);
addForTests("live", "history/index.js", [["isUndoRedoInProgress", "history/undo-redo.js:getIsUndoRedoInProgress()"]]);

// Selection, dragging and handles.
add("function", "interaction/index.js", [
  "makeElementDraggable",
  "updateHandles",
  "updateInputBoxHandles",
  "createRotationHandle",
  "createResizeHandles",
  "selectElement",
  "createInputBoxResizeHandles",
  "setupHoverEvents",
  "updateDeleteButtonPosition",
  "createBlackBoxResizeHandles",
  "updateBlackBoxHandles",
]);
addForTests("function", "interaction/index.js", ["selectAllElementsOnPage"]);

// The text-box tool.
add("function", "tools/text-box/index.js", [
  "createTextResizeHandles",
  "addDeleteButtonToAnnotation",
  "adjustTextareaSize",
]);

// The table tool.
add("function", "tools/table/index.js", ["createTableElement", "setupTableDeleteButton", "createTableResizeHandles"]);
add("function", "tools/form-field/index.js", ["getFormFieldTypeIcon"]);

// The signature pad and the image tool.
add("value", "tools/signature/index.js", ["signatureCanvas", "signatureCtx", "signatureModal"]);
add("function", "tools/signature/index.js", ["insertSignature"]);
add("function", "tools/image/index.js", ["insertImage"]);

// Text markup.
add("function", "tools/markup/index.js", ["deleteHighlight"]);

// The shape tools.
add("function", "tools/shapes/index.js", ["insertShape", "makeShapeResizable"]);

// The tool modes: the flags, which only the tests read by name.
const modeFlag = (name) => [name, `tools/modes/flags.js:modeFlags().${name}`];
addForTests(
  "live",
  "tools/modes/index.js",
  [
    "isDrawingMode",
    "isHighlightMode",
    "isStrikethroughMode",
    "isUnderlineMode",
    "isDrawMode",
    "isEditTextMode",
    "isCommentMode",
    "isCropMode",
  ].map(modeFlag),
);
add("function", "tools/modes/index.js", ["resetModes"]);
addForTests("function", "tools/modes/index.js", ["toggleTextSelection"]);

// Find and replace, Edit Text and the edited-text masks.
add("live", "search/index.js", [
  ["searchQuery", "search/find-state.js:findState.searchQuery"],
  ["searchResults", "search/find-state.js:findState.searchResults"],
  ["currentSearchIndex", "search/find-state.js:findState.currentSearchIndex"],
  ["replaceMode", "search/find-state.js:findState.replaceMode"],
]);
add("value", "search/index.js", ["searchInput", "replaceInput", "searchModal", "replaceBar", "toggleReplaceBtn"]);
add("function", "search/index.js", [
  ["performSearch", "search/find-bar.js:performSearch"],
  "replaceMatch",
  "replaceAllMatches",
  ["clearSearchHighlights", "search/highlights.js:clearSearchHighlights"],
  ["highlightSearchResults", "search/highlights.js:highlightSearchResults"],
  ["scrollToResult", "search/highlights.js:scrollToResult"],
  ["updateSearchUI", "search/find-bar.js:updateSearchUI"],
  ["syncAllEditedTextMasks", "search/masks.js:syncAllEditedTextMasks"],
]);

// Clipboard, context menu, delete and shortcuts.
add("function", "editing/index.js", ["createDeleteButton", "attachDeleteButtonListener"]);
addForTests("function", "editing/index.js", [
  "getMostVisiblePage",
  "copySelectedElement",
  "pasteElement",
  "deleteSelectedElement",
]);
addForTests("live", "editing/index.js", [["elementClipboard", "editing/clipboard.js:getElementClipboard()"]]);

// The form helpers: the inspection bridge and automation.
add("function", "forms/index.js", ["inspectEditorFormData", "importEditorFormValues"]);

// Text recognition: automation's recognition step (imported), for the tests.
addForTests("function", "recognition/index.js", ["applyOcrToPdfDoc"]);

// Digital signing: automation's step and the credentials (the dialog's set-up, a hook of the recognition start-up, for the tests).
add("function", "signing/index.js", [
  "signPdfPureJs",
  "loadSigningCredentials",
  "generateSigningKeyPair",
  "generateSelfSignedCertificate",
]);
addForTests("function", "signing/index.js", [
  "setupDigitalSigningUI",
  "storeSigningCredentials",
  "loadSigningPrivateKey",
]);

// Image extraction: the core and the encoder (the page's scripts), and the wrapper for the tests and the bench.
add("function", "conversions/index.js", ["extractDecodedPdfImages", "createImageBlobFromRef"]);
addForTests("function", "conversions/index.js", ["extractImagesFromPdfBytes"]);

// The Inspect & Codes dialog's editor bridge.
add("value", "inspection/index.js", ["QuillspanEditorBridge"]);

// Page numbers, the watermark and the stored metadata.
add("value", "tools/page-settings/index.js", [
  ["watermarkSettings", "state/page-settings.js:watermarkSettings"],
  ["pageNumberSettings", "state/page-settings.js:pageNumberSettings"],
]);
addForTests("live", "tools/page-settings/index.js", [["storedMetadata", "state/page-settings.js:getStoredMetadata()"]]);
add("function", "tools/page-tools/index.js", ["createCommentIndicator"]);

// Table extraction: the extractor and its default options, for automation's table step.
add("function", "tables/index.js", [["extractPDFTables", "tables/index.js:extractPDFTables"]]);
add("value", "tables/index.js", [["tableExtractDefaultOptions", "tables/index.js:tableExtractDefaultOptions"]]);

// Automation: placing step elements; only the tests call these by name.
const PLACEMENT = "automation/placement/index.js";
addForTests(
  "function",
  PLACEMENT,
  [
    "startStepPlacement",
    "handlePlacement",
    "enterPlacementMode",
    "enterCommentPlacementMode",
    "cancelPendingAction",
    "uploadImageForStep",
    "updateStepElements",
    "removeStepElement",
    "removeStepElements",
    "markStepElementsSelected",
    "updateStepBadges",
  ].map((name) => [name, `${PLACEMENT}:PLACEMENT_TEST_FUNCTIONS.${name}`]),
);
// The automation state: live over the state module's variables (placement's start-up publishes them).
const AUTOMATION_STATE = "state/automation-state.js";
add(
  "live",
  AUTOMATION_STATE,
  [
    ["automationWorkflow", "getAutomationWorkflow"],
    ["automationMode", "getAutomationMode"],
    ["automationCSVData", "getAutomationCSVData"],
    ["placementMode", "getPlacementMode"],
    ["automationMarkupStepId", "getAutomationMarkupStepId"],
    ["automationMarkupType", "getAutomationMarkupType"],
    ["automationCommentStepId", "getAutomationCommentStepId"],
    ["currentSignatureStepId", "getCurrentSignatureStepId"],
    ["currentFreehandStepId", "getCurrentFreehandStepId"],
    ["isGeneratingBatch", "getIsGeneratingBatch"],
  ].map(([name, getter]) => [name, `${AUTOMATION_STATE}:${getter}()`]),
);
addForTests("live", AUTOMATION_STATE, [
  ["pendingAutomationComment", `${AUTOMATION_STATE}:getPendingAutomationComment()`],
]);

// Automation: the CSV data's page side (the placeholders' refresh; the tests' CSV input, upload and drops).
const DATA = "automation/data/index.js";
addForTests(
  "function",
  DATA,
  [
    "updateAllPlaceholders",
    "handleStepCSVInput",
    "handleStepCSVUpload",
    "placeVariableAtDrop",
    "resetAutomationCSVData",
  ].map((name) => [name, `${DATA}:DATA_TEST_FUNCTIONS.${name}`]),
);
addForTests("live", DATA, [
  ["previewActive", "automation/data/csv-state.js:getPreviewActive()"],
  ["previewRowIndex", "automation/data/csv-state.js:getPreviewRowIndex()"],
]);

// The automation sidebar: the step list and its panels, used by the element tools, placement, the CSV data and the batch run.
add("function", "automation/sidebar/index.js", [
  "renderWorkflowList",
  "toggleAutomationMode",
  "addStep",
  "removeStep",
  "confirmRemoveStep",
  "updateStep",
  "selectStep",
  "toggleStepConfig",
  "updateGenerateButton",
  "updateFilenameTemplate",
]);
addForTests("function", "automation/sidebar/index.js", ["updateDeletePageMarkers"]);

// Batch generation of automation: the tests and the bench start a run and capture the find bar's state by name.
addForTests("function", "automation/batch/index.js", [
  ["generateBatchPDFs", "automation/batch/index.js:BATCH_TEST_FUNCTIONS.generateBatchPDFs"],
  ["captureSearchReplaceState", "automation/batch/index.js:BATCH_TEST_FUNCTIONS.captureSearchReplaceState"],
]);
// The workflow file's import, which the tests hand a file.
addForTests("function", "automation/workflow-file/index.js", [
  [
    "importPortableAutomationWorkflow",
    "automation/workflow-file/index.js:WORKFLOW_FILE_TEST_FUNCTIONS.importPortableAutomationWorkflow",
  ],
]);

// The text bar's style buttons, and the recognised text kept when no clipboard took it.
add("value", "tools/text-box/index.js", ["boldBtn", "italicBtn"]);
add("value", "recognition/ocr-dialog.js", ["lastOcrText"], { lazy: true });

/** Every published name, in the order above. */
export const PUBLISHED_NAMES = Object.freeze(rows);

/** The page's classic scripts, which declare the names they publish at their top level. */
export const CLASSIC_SCRIPTS = Object.freeze([
  "desktop-bridge.js",
  "notifications.js",
  "dialog-backdrops.js",
  "theme-boot.js",
  "url-parse-shim.js",
]);

/** True for a row a classic script publishes. */
export function isClassic(row) {
  return CLASSIC_SCRIPTS.includes(row.owner);
}

/** True for a row of a feature not built yet. */
export function isLater(row) {
  return row.owner.startsWith("later:");
}

// The names the editor's documented window contract publishes for other
// programs (its classic scripts, the host's scripts, automation), published
// whether or not a script of ours reads them today. Every other row is
// published because something reads it (tests/node/wiring, which computes
// each row's use from its readers).
export const PROMISED_NAMES = Object.freeze(
  new Set([
    // The page-wide state the classic script declares.
    "originalPDFFilename",
    "automationWorkflow",
    "automationMode",
    "automationCSVData",
    "placementMode",
    "automationMarkupStepId",
    "automationMarkupType",
    "isGeneratingBatch",
    // The host bridge and the notifications.
    "isDesktopApp",
    "DesktopAPI",
    "showToast",
    "onToastDontShowAgain",
    // The element model: maps, settings, live state, values, nodes and functions.
    ...ELEMENT_MAP_ROWS.map(([name]) => name),
    "watermarkSettings",
    "pageNumberSettings",
    "isPasswordProtected",
    "currentZoom",
    "previewItems",
    "selectedElement",
    "hasUnsavedChanges",
    "searchQuery",
    "searchResults",
    "currentSearchIndex",
    "replaceMode",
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
    // Opening and rendering: the rendering options, the engine mode and reports, the Word export's log switch.
    "extractDecodedPdfImages",
    "__QUILLSPAN_ENGINE_MODE",
    "__QUILLSPAN_LAST_ENGINE_REPORTS",
    "docxDebugLog",
    "__marramPagesLoading",
    // Split, the native save, text recognition, signing, inspection, tables and images.
    "executeSplit",
    "nativeSaveOrDownload",
    "lastOcrText",
    "signPdfPureJs",
    "generateSigningKeyPair",
    "generateSelfSignedCertificate",
    "loadSigningCredentials",
    "QuillspanEditorBridge",
    "tableExtractDefaultOptions",
    "extractPDFTables",
    "createImageBlobFromRef",
    // The automation sidebar and the placement state.
    "toggleAutomationMode",
    "addStep",
    "removeStep",
    "confirmRemoveStep",
    "updateStep",
    "selectStep",
    "toggleStepConfig",
    "renderWorkflowList",
    "updateGenerateButton",
    "updateFilenameTemplate",
    "automationCommentStepId",
    "currentSignatureStepId",
    "currentFreehandStepId",
  ]),
);
