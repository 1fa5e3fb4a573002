// The names the page publishes on `window`: the contract with its classic
// scripts, the host's scripts and automation, and under one object what the
// tests read. Modules call each other through imports; the window carries
// only what is listed here, and each row is there because the contract
// promises it (marked `promised(...)` where it is written, or `{promised:
// true}` for a whole group) or something reads it: the use of each row is
// computed from its readers (scripts/window-readers.mjs). Each row:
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
//     check takes it only once present;
//   promised: the editor's documented window contract publishes it for
//     other programs (its classic scripts, the host's scripts, automation),
//     whether or not a script of ours reads it today.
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

/**
 * An entry of `add` (a name, or [name, source]) marked as promised by the window contract.
 * @param {string | [string, string]} entry
 */
function promised(entry) {
  return { promisedEntry: entry };
}

/**
 * Adds a row for each of `entries`: a name, [name, source], or either
 * wrapped by promised(). `promised: true` marks every row of the call.
 */
function add(kind, owner, entries, { lazy = false, scope = "window", promised: all = false } = {}) {
  for (const item of entries) {
    const marked = typeof item === "object" && item !== null && !Array.isArray(item);
    const entry = marked ? item.promisedEntry : item;
    const [name, source = null] = Array.isArray(entry) ? entry : [entry];
    rows.push(Object.freeze({ name, kind, owner, scope, source, lazy, promised: all || marked }));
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
add("value", "desktop-bridge.js", [promised("isDesktopApp"), promised("DesktopAPI")]);
add("function", "notifications.js", [promised("showToast"), "showLoadingOverlay", "hideLoadingOverlay", "closeModal"]);
add("function", "theme-boot.js", ["querySelector", "querySelectorAll"]);
add("value", "notifications.js", [promised("onToastDontShowAgain")]);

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
add("value", "elements/publish.js", ELEMENT_MAP_ROWS, { promised: true });
add("function", "elements/publish.js", [
  promised("generateId"),
  promised("deepCloneMap"),
  promised("findAutomationStepIdForElement"),
  promised("syncAutomationMapsToWindow"),
]);
add("live", "elements/publish.js", [
  promised(["hasUnsavedChanges", "elements/editor-state.js:getHasUnsavedChanges()"]),
  promised(["selectedElement", "elements/editor-state.js:getSelectedElement()"]),
]);
// The open document's file name: live over the state module's variable, which other scripts may set.
add("live", "state/document-name.js", [
  promised(["originalPDFFilename", "state/document-name.js:getOriginalPDFFilename()"]),
]);
add("value", "state/loaded-state.js", [
  promised(["currentPdf", "state/loaded-state.js:getCurrentPdf()"]),
  promised(["decryptedPdfData", "state/loaded-state.js:getDecryptedPdfData()"]),
  promised("docxExportSourcePdfData"),
  promised("originalDocxExportSourcePdfData"),
]);

// Shell.
addForTests("value", "shell/index.js", ["toolbarButtons"]);
addForTests("function", "shell/index.js", ["applyTheme", "toggleToolbar", "showEditorControls", "resetEditor"]);

// Opening and rendering.
add("live", "document/index.js", [promised(["__marramPagesLoading", "state/loaded-state.js:getPagesLoading()"])]);
add("value", "render/engine-reports.js", [
  promised("__QUILLSPAN_ENGINE_MODE"),
  promised(["__QUILLSPAN_LAST_ENGINE_REPORTS", "render/engine-reports.js:ENGINE_REPORTS"]),
]);
add("function", "document/index.js", [promised("createPdfJsDocumentOptions"), promised("docxDebugLog")]);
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
  promised("generatePDF"),
  promised("hasPendingRedactions"),
  promised("generatePdfForSigning"),
  promised("nativeSaveOrDownload"),
  promised(["cropBoxForVisualMargins", "export/compose/placement.js:cropBoxForVisualMargins"]),
]);
addForTests("function", "export/index.js", ["bytesToBase64", "applyPasswordProtectionToBytes"]);
add("function", "export/split/index.js", [promised("executeSplit")]);
add("live", "export/index.js", [promised(["isPasswordProtected", "state/page-settings.js:getIsPasswordProtected()"])]);

// Personal data and the edited-span removals.
addForTests("function", "export/index.js", ["processEditedSpans", "buildPendingPiiAnnotationTextOverrides"]);
addForTests("live", "pii/index.js", [
  ["pendingPiiRedactions", "pii/state.js:piiState.pendingPiiRedactions"],
  ["pendingPiiAnnotationRedactions", "pii/state.js:piiState.pendingPiiAnnotationRedactions"],
]);
addForTests("live", "pii/index.js", [["piiMaskRects", "pii/state.js:piiState.piiMaskRects"]]);

// Fonts.
add("function", "fonts/index.js", [promised("loadFontFace")]);
addForTests("value", "fonts/index.js", [["FONT_MANIFEST", "fonts/manifest.js:FONT_MANIFEST"]]);

// Zoom, panning and current page.
add("live", "view/index.js", [promised(["currentZoom", "state/view-state.js:getCurrentZoom()"])]);
addForTests("live", "view/index.js", [["currentPageNum", "state/view-state.js:getCurrentPageNum()"]]);
add("function", "view/index.js", [promised("getMostVisibleEditorPage")]);
addForTests("function", "view/index.js", ["updateZoom", "scrollToPage"]);

// Thumbnails and page operations.
add("live", "pages/index.js", [promised(["previewItems", "pages/pane-state.js:pane.previewItems"])]);
addForTests("live", "pages/index.js", [["lastFocusArea", "pages/pane-state.js:pane.lastFocusArea"]]);
add("function", "pages/index.js", [promised("deletePageDirectly"), promised("addBlankPage")]);
addForTests("function", "pages/index.js", [
  "createPreviewThumbnails",
  "deleteSelectedPreviewPages",
  "reorderPages",
  "setPageRotation",
  "whenPageRotationsIdle",
  "waitForPendingPageSave",
]);

// Undo and re-render.
add("function", "history/index.js", [promised("saveUndoState")]);
addForTests("function", "history/index.js", ["undo", "redo", "rerenderAnnotations"]);
addForTests("live", "history/index.js", [["isUndoRedoInProgress", "history/undo-redo.js:getIsUndoRedoInProgress()"]]);

// Selection, dragging and handles.
add("function", "interaction/index.js", [
  promised("makeElementDraggable"),
  promised("updateHandles"),
  promised("updateInputBoxHandles"),
  promised("createRotationHandle"),
  promised("createResizeHandles"),
  promised("selectElement"),
  promised("createInputBoxResizeHandles"),
  promised("setupHoverEvents"),
  promised("updateDeleteButtonPosition"),
  promised("createBlackBoxResizeHandles"),
  promised("updateBlackBoxHandles"),
]);
addForTests("function", "interaction/index.js", ["selectAllElementsOnPage"]);

// The text-box tool.
add("function", "tools/text-box/index.js", [
  promised("createTextResizeHandles"),
  promised("addDeleteButtonToAnnotation"),
  promised("adjustTextareaSize"),
]);

// The table tool.
add("function", "tools/table/index.js", [
  promised("createTableElement"),
  promised("setupTableDeleteButton"),
  promised("createTableResizeHandles"),
]);
add("function", "tools/form-field/index.js", [promised("getFormFieldTypeIcon")]);

// The signature pad and the image tool.
add("value", "tools/signature/index.js", [
  promised("signatureCanvas"),
  promised("signatureCtx"),
  promised("signatureModal"),
]);
add("function", "tools/signature/index.js", [promised("insertSignature")]);
add("function", "tools/image/index.js", [promised("insertImage")]);

// Text markup.
add("function", "tools/markup/index.js", [promised("deleteHighlight")]);

// The shape tools.
add("function", "tools/shapes/index.js", [promised("insertShape"), promised("makeShapeResizable")]);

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
add("function", "tools/modes/index.js", [promised("resetModes")]);
addForTests("function", "tools/modes/index.js", ["toggleTextSelection"]);

// Find and replace, Edit Text and the edited-text masks.
add("live", "search/index.js", [
  promised(["searchQuery", "search/find-state.js:findState.searchQuery"]),
  promised(["searchResults", "search/find-state.js:findState.searchResults"]),
  promised(["currentSearchIndex", "search/find-state.js:findState.currentSearchIndex"]),
  promised(["replaceMode", "search/find-state.js:findState.replaceMode"]),
]);
add("value", "search/index.js", [
  promised("searchInput"),
  promised("replaceInput"),
  promised("searchModal"),
  promised("replaceBar"),
  promised("toggleReplaceBtn"),
]);
add("function", "search/index.js", [
  promised(["performSearch", "search/find-bar.js:performSearch"]),
  promised("replaceMatch"),
  promised("replaceAllMatches"),
  promised(["clearSearchHighlights", "search/highlights.js:clearSearchHighlights"]),
  promised(["highlightSearchResults", "search/highlights.js:highlightSearchResults"]),
  promised(["scrollToResult", "search/highlights.js:scrollToResult"]),
  promised(["updateSearchUI", "search/find-bar.js:updateSearchUI"]),
  promised(["syncAllEditedTextMasks", "search/masks.js:syncAllEditedTextMasks"]),
]);

// Clipboard, context menu, delete and shortcuts.
add("function", "editing/index.js", [promised("createDeleteButton"), promised("attachDeleteButtonListener")]);
addForTests("function", "editing/index.js", [
  "getMostVisiblePage",
  "copySelectedElement",
  "pasteElement",
  "deleteSelectedElement",
]);
addForTests("live", "editing/index.js", [["elementClipboard", "editing/clipboard.js:getElementClipboard()"]]);

// The form helpers: the inspection bridge and automation.
add("function", "forms/index.js", [promised("inspectEditorFormData"), promised("importEditorFormValues")]);

// Text recognition: automation's recognition step (imported), for the tests.
addForTests("function", "recognition/index.js", ["applyOcrToPdfDoc"]);

// Digital signing: automation's step and the credentials (the dialog's set-up, a hook of the recognition start-up, for the tests).
add("function", "signing/index.js", [
  promised("signPdfPureJs"),
  promised("loadSigningCredentials"),
  promised("generateSigningKeyPair"),
  promised("generateSelfSignedCertificate"),
]);
addForTests("function", "signing/index.js", [
  "setupDigitalSigningUI",
  "storeSigningCredentials",
  "loadSigningPrivateKey",
]);

// Image extraction: the core and the encoder (the page's scripts), and the wrapper for the tests and the bench.
add("function", "conversions/index.js", [promised("extractDecodedPdfImages"), promised("createImageBlobFromRef")]);
addForTests("function", "conversions/index.js", ["extractImagesFromPdfBytes"]);

// The Inspect & Codes dialog's editor bridge.
add("value", "inspection/index.js", [promised("QuillspanEditorBridge")]);

// Page numbers, the watermark and the stored metadata.
add("value", "tools/page-settings/index.js", [
  promised(["watermarkSettings", "state/page-settings.js:watermarkSettings"]),
  promised(["pageNumberSettings", "state/page-settings.js:pageNumberSettings"]),
]);
addForTests("live", "tools/page-settings/index.js", [["storedMetadata", "state/page-settings.js:getStoredMetadata()"]]);
add("function", "tools/page-tools/index.js", [promised("createCommentIndicator")]);

// Table extraction: the extractor and its default options, for automation's table step.
add("function", "tables/index.js", [promised(["extractPDFTables", "tables/index.js:extractPDFTables"])]);
add("value", "tables/index.js", [
  promised(["tableExtractDefaultOptions", "tables/index.js:tableExtractDefaultOptions"]),
]);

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
  { promised: true },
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
  promised("renderWorkflowList"),
  promised("toggleAutomationMode"),
  promised("addStep"),
  promised("removeStep"),
  promised("confirmRemoveStep"),
  promised("updateStep"),
  promised("selectStep"),
  promised("toggleStepConfig"),
  promised("updateGenerateButton"),
  promised("updateFilenameTemplate"),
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
add("value", "tools/text-box/index.js", [promised("boldBtn"), promised("italicBtn")]);
add("value", "recognition/ocr-dialog.js", [promised("lastOcrText")], { lazy: true });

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

/**
 * The names of the rows marked as promised: the editor's documented window
 * contract publishes them for other programs whether or not a script of ours
 * reads them. Every other row is published because something reads it
 * (tests/node/wiring, which computes each row's use from its readers).
 */
export const PROMISED_NAMES = Object.freeze(new Set(rows.filter((row) => row.promised).map((row) => row.name)));
