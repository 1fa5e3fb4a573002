// The names the page publishes on `window`: the contract with its classic
// scripts, the features still to come and the tests. Modules call each other
// through imports; the window carries only what is listed here. Each row:
//   name;
//   kind: "function", "value", or "live" (a getter bound to the owner's own
//     variable, for state that is re-bound; with a setter where other
//     scripts may set it);
//   owner: the script under js/ that publishes it, or "later: <feature>" for
//     a feature not built yet (listed, not expected on the page);
//   use: "contract" (a script or feature of the page reads it), "test" (only
//     tests read it), "unread" (published by its module, read by nothing yet);
//   source: for the check that the window shows the owner's own value, the
//     module that keeps it and a path of its exports ("()" calls it);
//   lazy: made on first use (by the first load, the first report); the page
//     check takes it only once present.
// Imports nothing.

const rows = [];

function add(kind, owner, use, entries, { lazy = false } = {}) {
  for (const entry of entries) {
    const [name, source = null] = Array.isArray(entry) ? entry : [entry];
    rows.push(Object.freeze({ name, kind, owner, use, source, lazy }));
  }
}

const MAPS = "elements/element-maps.js:elementMaps";

// Classic scripts: their top-level declarations are window properties.
add("value", "desktop-bridge.js", "contract", ["isDesktopApp", "DesktopAPI"]);
add("value", "page-globals.js", "contract", ["originalPDFFilename"]);
add("function", "notifications.js", "contract", [
  "showToast",
  "showLoadingOverlay",
  "hideLoadingOverlay",
  "closeModal",
]);
add("function", "notifications.js", "unread", ["toastContainer", "buildToastHeader", "buildToastFooter"]);
add("function", "dialog-backdrops.js", "unread", ["clearSignatureCanvas"]);
add("function", "theme-boot.js", "unread", ["querySelector", "querySelectorAll"]);

// The element model and the editor state held with it.
add("value", "elements/publish.js", "contract", [
  ...[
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
  ].map((name) => [name, `${MAPS}.${name}`]),
  ["whiteOutSpans", `${MAPS}.whitedOutSpans`],
]);
add("value", "elements/publish.js", "test", [["formFields", "elements/element-maps.js:formFields"]]);
add("function", "elements/publish.js", "contract", [
  "generateId",
  "deepCloneMap",
  "findAutomationStepIdForElement",
  "syncAutomationMapsToWindow",
]);
add("live", "elements/publish.js", "contract", [
  ["hasUnsavedChanges", "elements/editor-state.js:getHasUnsavedChanges()"],
  ["selectedElement", "elements/editor-state.js:getSelectedElement()"],
]);
add("value", "state/loaded-state.js", "contract", [
  ["currentPdf", "state/loaded-state.js:getCurrentPdf()"],
  ["decryptedPdfData", "state/loaded-state.js:getDecryptedPdfData()"],
  "docxExportSourcePdfData",
  "originalDocxExportSourcePdfData",
]);

// Shell.
add("value", "shell/index.js", "test", ["toolbarButtons"]);
add("function", "shell/index.js", "test", ["applyTheme", "toggleToolbar", "showEditorControls", "resetEditor"]);
add("function", "shell/index.js", "unread", ["initTheme"]);

// Opening and rendering.
add("value", "document/load-pdf.js", "contract", ["__marramPagesLoading"], { lazy: true });
add("value", "render/engine-reports.js", "contract", ["__QUILLSPAN_ENGINE_MODE"]);
add("value", "render/engine-reports.js", "contract", ["__QUILLSPAN_LAST_ENGINE_REPORTS"], { lazy: true });
add("function", "document/index.js", "contract", ["createPdfJsDocumentOptions", "docxDebugLog"]);
add("function", "document/index.js", "test", [
  "appendMultiplePdfs",
  "loadPdf",
  "ensurePdfJsWorkerWarm",
  "getRedactionWorker",
  "getPdfWorker",
  "updateScaleFactors",
]);
add("function", "document/index.js", "unread", [
  "processSelectedFiles",
  "mergePdfs",
  "createBlankPdf",
  "restorePageLayoutAfterReload",
  "readPdfFileBytesForEditing",
  "decodeImageForPdfImport",
  "promptForPdfOpenPassword",
  "loadPdfDecryptEngine",
  "normalizeMergeFileType",
  "PdfPasswordCancelledError",
  "setDecryptedPdfDataValue",
  "updateDocxExportSourcePdfData",
  "setOriginalDocxExportSourcePdfData",
  "renderPdfPageOnCanvas",
  "schedulePdfJsWorkerWarmup",
  "resetLazyPdfCanvasRendering",
  "observeLazyPdfCanvasPage",
  "enqueueLazyPdfCanvasRender",
  "scheduleRedactionWorkerWarmup",
  "storeEngineReport",
  "emitEditorEngineReport",
  "getRequestedEngineMode",
  "SimpleLinkService",
]);
add("value", "document/index.js", "unread", ["IMAGE_IMPORT_PAGE_LONG_EDGE_POINTS"]);

// Export.
add("function", "export/index.js", "contract", [
  "generatePDF",
  "hasPendingRedactions",
  "generatePdfForSigning",
  "nativeSaveOrDownload",
]);
add("function", "export/index.js", "test", ["bytesToBase64", "applyPasswordProtectionToBytes"]);
add("function", "export/split/index.js", "contract", ["executeSplit"]);
add("live", "export/index.js", "contract", [
  ["isPasswordProtected", "export/password-dialog.js:getIsPasswordProtected()"],
]);

// Personal data and the edited-span removals.
add("function", "export/index.js", "contract", ["processEditedSpans", "buildPendingPiiAnnotationTextOverrides"]);
add("live", "pii/index.js", "contract", [
  ["pendingPiiRedactions", "pii/state.js:piiState.pendingPiiRedactions"],
  ["pendingPiiAnnotationRedactions", "pii/state.js:piiState.pendingPiiAnnotationRedactions"],
  ["piiMaskRects", "pii/state.js:piiState.piiMaskRects"],
]);
add("live", "pii/index.js", "test", [["piiScanResults", "pii/state.js:piiState.piiScanResults"]]);
add("function", "pii/index.js", "test", ["redactSearchMatches", "waitForAllTextLayers", "clearPiiRedactionState"]);

// Fonts.
add("function", "fonts/index.js", "contract", ["loadFontFace"]);
add("value", "fonts/index.js", "test", [["FONT_MANIFEST", "fonts/manifest.js:FONT_MANIFEST"]]);

// Zoom, panning and current page.
add("live", "view/index.js", "contract", [["currentZoom", "state/view-state.js:getCurrentZoom()"]]);
add("live", "view/index.js", "test", [["currentPageNum", "state/view-state.js:getCurrentPageNum()"]]);
add("function", "view/index.js", "contract", ["getMostVisibleEditorPage"]);
add("function", "view/index.js", "test", ["updateZoom", "scrollToPage"]);
add("function", "view/index.js", "unread", [
  "zoomIn",
  "zoomOut",
  "zoomReset",
  "calculateZoomScale",
  "getRotationTransform",
  "scheduleRerenderPagesAtZoom",
  "rerenderPagesAtZoom",
  "observePageVisibility",
  "scaleUserElements",
  "keepSelectedElementVisibleAfterZoom",
  "showZoomIndicator",
]);
add("value", "view/index.js", "unread", [
  ["minZoom", "view/zoom-math.js:MIN_ZOOM"],
  ["maxZoom", "view/zoom-math.js:MAX_ZOOM"],
  ["zoomStep", "view/zoom-math.js:ZOOM_STEP"],
]);

// Thumbnails and page operations.
add("live", "pages/index.js", "contract", [["previewItems", "pages/pane-state.js:pane.previewItems"]]);
add("live", "pages/index.js", "test", [["lastFocusArea", "pages/pane-state.js:pane.lastFocusArea"]]);
add("live", "pages/index.js", "unread", [
  ["isDraggingPages", "pages/pane-state.js:pane.isDraggingPages"],
  ["pageRotationQueue", "pages/rotation.js:whenPageRotationsIdle()"],
]);
add("function", "pages/index.js", "contract", ["deletePageDirectly", "addBlankPage"]);
add("function", "pages/index.js", "test", [
  "createPreviewThumbnails",
  "deleteSelectedPreviewPages",
  "reorderPages",
  "setPageRotation",
  "whenPageRotationsIdle",
  "waitForPendingPageSave",
]);
add("function", "pages/index.js", "unread", [
  "createPreviewForPage",
  "createPreviewItem",
  "setActiveThumbnail",
  "selectPreviewItem",
  "selectPreviewPageByNum",
  "handlePreviewItemClick",
  "setPreviewPanePinned",
  "focusPageArea",
  "updatePageNumbering",
  "rotateCurrentPage",
  "rotateAllPages",
  "applyStoredRotations",
  "rerenderPageWithRotation",
  "updatePreviewThumbnailWithRotation",
]);

// Undo and re-render.
add("function", "history/index.js", "contract", ["saveUndoState"]);
add("function", "history/index.js", "test", ["undo", "redo", "rerenderAnnotations"]);
add("function", "history/index.js", "unread", [
  "getCurrentState",
  "restoreState",
  "restoreDeletedPages",
  "buildPageElementNodes",
  "clearUndoHistory",
]);
add("live", "history/index.js", "test", [["isUndoRedoInProgress", "history/undo-redo.js:getIsUndoRedoInProgress()"]]);
add("live", "history/index.js", "unread", [["stateVersion", "history/version.js:getStateVersion()"]]);

// Selection, dragging and handles.
add("function", "interaction/index.js", "contract", [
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
add("function", "interaction/index.js", "test", ["selectAllElementsOnPage"]);
add("function", "interaction/index.js", "unread", [
  "selectElementWithShift",
  "updateElementPosition",
  "calculateSnapPositions",
  "applySnap",
  "showAlignmentGuides",
  "clearAlignmentGuides",
  "setupTouchSupport",
  "wasDraggingRecently",
]);

// The text-box tool.
add("function", "tools/text-box/index.js", "contract", [
  "createTextResizeHandles",
  "addDeleteButtonToAnnotation",
  "adjustTextareaSize",
]);
add("function", "tools/text-box/index.js", "unread", [
  "insertTextboxInViewport",
  "updateTextHandles",
  "updateToolbarVariableButton",
]);

// The table tool.
add("function", "tools/table/index.js", "contract", [
  "createTableElement",
  "setupTableDeleteButton",
  "createTableResizeHandles",
]);
add("function", "tools/table/index.js", "unread", ["updateTableHandles"]);
add("function", "tools/form-field/index.js", "contract", ["getFormFieldTypeIcon"]);

// The signature pad and the image tool.
add("value", "tools/signature/index.js", "contract", ["signatureCanvas", "signatureCtx", "signatureModal"]);
add("function", "tools/signature/index.js", "contract", ["insertSignature"]);
add("function", "tools/image/index.js", "contract", ["insertImage"]);

// Text markup.
add("function", "tools/markup/index.js", "contract", ["deleteHighlight"]);

// The shape tools.
add("function", "tools/shapes/index.js", "contract", ["insertShape", "makeShapeResizable"]);

// The tool modes.
add(
  "live",
  "tools/modes/index.js",
  "contract",
  [
    "isDrawingMode",
    "isEditTextMode",
    "isHighlightMode",
    "isStrikethroughMode",
    "isUnderlineMode",
    "isDrawMode",
    "isCommentMode",
    "isCropMode",
  ].map((name) => [name, `tools/modes/flags.js:modeFlags().${name}`]),
);
add("function", "tools/modes/index.js", "contract", ["resetModes"]);
add("function", "tools/modes/index.js", "test", ["toggleTextSelection"]);

// Find and replace, Edit Text and the edited-text masks.
add("live", "search/index.js", "contract", [
  ["searchQuery", "search/find-state.js:findState.searchQuery"],
  ["searchResults", "search/find-state.js:findState.searchResults"],
  ["currentSearchIndex", "search/find-state.js:findState.currentSearchIndex"],
  ["replaceMode", "search/find-state.js:findState.replaceMode"],
]);
add("value", "search/index.js", "contract", [
  "searchInput",
  "replaceInput",
  "searchModal",
  "replaceBar",
  "toggleReplaceBtn",
]);
add("function", "search/index.js", "contract", [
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
add("function", "editing/index.js", "contract", ["createDeleteButton", "attachDeleteButtonListener"]);
add("function", "editing/index.js", "test", ["getMostVisiblePage"]);
add("function", "editing/index.js", "unread", [
  "copySelectedElement",
  "pasteElement",
  "duplicateSelectedElement",
  "registerAutomationPaste",
  "showElementContextMenu",
  "closeContextMenu",
  "deleteSelectedElement",
  "deleteSelectedElements",
  "handleEditorShortcut",
  "isTextEditingContext",
  "hasUserTextSelection",
]);
add("live", "editing/index.js", "test", [["elementClipboard", "editing/clipboard.js:getElementClipboard()"]]);

// The form helpers: the export's form seams, the inspection bridge and automation.
add("function", "forms/index.js", "contract", [
  "inspectPdfLibFormFields",
  "repairPdfLibAcroFormFieldsFromWidgets",
  "flattenXfaPdfInBrowser",
  "inspectEditorFormData",
  "importEditorFormValues",
]);

// Text recognition: the start-up of signing and recognition, the text layer, and automation's recognition step.
add("function", "recognition/index.js", "contract", ["applyOcrToPdfDoc"]);
add("function", "recognition/index.js", "unread", ["initSigningAndOcrUI", "addOcrTextLayer"]);

// Digital signing: the dialog's set-up (called by the recognition start-up), automation's step and the credentials.
add("function", "signing/index.js", "contract", [
  "setupDigitalSigningUI",
  "signPdfPureJs",
  "loadSigningCredentials",
  "applyDigitalSignature",
]);
add("function", "signing/index.js", "unread", [
  "resetSigningModal",
  "showSignStatus",
  "generateSigningKeyPair",
  "generateSelfSignedCertificate",
  "createPkcs7Signature",
  "formatPdfDate",
  "storeSigningCredentials",
  "openSigningKeyDb",
  "saveSigningPrivateKey",
  "loadSigningPrivateKey",
]);

// Image extraction: the core and the encoder (the page's scripts and automation), and the wrappers.
add("function", "conversions/index.js", "contract", [
  "extractDecodedPdfImages",
  "createImageBlobFromRef",
  "extractImagesFromPdfBytes",
]);
add("function", "conversions/index.js", "unread", ["extractImagesFromPdfDocument"]);

// The Inspect & Codes dialog's editor bridge.
add("value", "inspection/index.js", "contract", ["QuillspanEditorBridge"]);

// Page numbers, the watermark and the stored metadata.
add("value", "tools/page-settings/index.js", "contract", [
  ["watermarkSettings", "tools/page-settings/settings.js:watermarkSettings"],
  ["pageNumberSettings", "tools/page-settings/settings.js:pageNumberSettings"],
]);
add("live", "tools/page-settings/index.js", "contract", [
  ["storedMetadata", "tools/page-settings/settings.js:getStoredMetadata()"],
]);
add("function", "tools/page-settings/index.js", "unread", ["renderWatermarkPreview"]);
add("function", "tools/page-tools/index.js", "contract", ["createCommentIndicator"]);

// Table extraction: the extractor and its default options, for automation's table step.
add("function", "tables/index.js", "contract", [["extractPDFTables", "tables/index.js:extractPDFTables"]]);
add("value", "tables/index.js", "contract", [
  ["tableExtractDefaultOptions", "tables/index.js:tableExtractDefaultOptions"],
]);

// Automation: placing step elements (the sidebar's buttons, the markup, comment and signature tools).
const PLACEMENT = "automation/placement/index.js";
add(
  "function",
  PLACEMENT,
  "contract",
  [
    "startStepPlacement",
    "handlePlacement",
    "enterPlacementMode",
    "exitPlacementMode",
    "setupPageDropZones",
    "enterAutomationMarkupMode",
    "exitAutomationMarkupMode",
    "enterCommentPlacementMode",
    "exitCommentPlacementMode",
    "handleAutomationCommentClick",
    "cancelPendingAction",
    "openSignatureForStep",
    "openFreehandForStep",
    "uploadSignatureForStep",
    "uploadImageForStep",
    "clearSignatureForStep",
    "clearImageForStep",
    "clearFreehandForStep",
    "takeSignaturePadForStep",
    "updateStepElements",
    "removeStepElement",
    "removeStepElements",
    "markStepElementsSelected",
    "updateStepBadges",
  ].map((name) => [name, `${PLACEMENT}:PLACEMENT_FUNCTIONS.${name}`]),
);
add(
  "function",
  PLACEMENT,
  "unread",
  ["showPlacementBanner", "hidePlacementBanner", "updateAutomationElementContent"].map((name) => [
    name,
    `${PLACEMENT}:PLACEMENT_FUNCTIONS.${name}`,
  ]),
);
// The automation state: live over the state module's variables (placement's start-up publishes them).
const AUTOMATION_STATE = "state/automation-state.js";
add(
  "live",
  AUTOMATION_STATE,
  "contract",
  [
    ["automationWorkflow", "getAutomationWorkflow"],
    ["automationMode", "getAutomationMode"],
    ["automationCSVData", "getAutomationCSVData"],
    ["placementMode", "getPlacementMode"],
    ["automationMarkupStepId", "getAutomationMarkupStepId"],
    ["automationMarkupType", "getAutomationMarkupType"],
    ["automationCommentStepId", "getAutomationCommentStepId"],
    ["pendingAutomationComment", "getPendingAutomationComment"],
    ["currentSignatureStepId", "getCurrentSignatureStepId"],
    ["currentFreehandStepId", "getCurrentFreehandStepId"],
    ["isGeneratingBatch", "getIsGeneratingBatch"],
  ].map(([name, getter]) => [name, `${AUTOMATION_STATE}:${getter}()`]),
);

// Automation: the CSV data's page side (the sidebar's Variables step and preview controls).
const DATA = "automation/data/index.js";
add(
  "function",
  DATA,
  "contract",
  [
    "handleStepCSVInput",
    "handleStepCSVUpload",
    "updateAllPlaceholders",
    "updatePreviewNavigator",
    "togglePreviewMode",
    "previewPrevRow",
    "previewNextRow",
    "insertReplaceVariable",
    "handleVariableMouseDown",
    "resetAutomationCSVData",
  ].map((name) => [name, `${DATA}:DATA_FUNCTIONS.${name}`]),
);
add(
  "function",
  DATA,
  "unread",
  ["createVariableStep", "placeVariableAtDrop", "insertVariableIntoCell", "getCSVStatus", "showCSVStatus"].map(
    (name) => [name, `${DATA}:DATA_FUNCTIONS.${name}`],
  ),
);
add("value", DATA, "contract", ["previewActive", "previewRowIndex"]);

// The automation sidebar: the step list and its panels, used by the element tools, placement, the CSV data and the batch run.
add("function", "automation/sidebar/index.js", "contract", [
  "renderWorkflowList",
  "debouncedWorkflowListUpdate",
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
add("function", "automation/sidebar/index.js", "test", ["updateDeletePageMarkers", "updateRotationPreview"]);
add("function", "automation/sidebar/index.js", "unread", [
  "updateStepValidationIndicator",
  "attachPreviewSection",
  "getStepSummary",
  "renderStepConfigPanel",
  "renderConditionControls",
  "toggleStepCondition",
  "updateStepCondition",
  "createAutomationPages",
  "handleMergeFilesUpload",
  "moveMergeFile",
  "removeMergeFile",
  "clearMergeFiles",
]);
add("live", "automation/sidebar/index.js", "contract", [
  ["selectedStepId", "automation/sidebar/workflow.js:getSelectedStepId()"],
]);
add("value", "automation/sidebar/index.js", "contract", ["__qsLastAutoFilenameTemplate"], { lazy: true });

// Batch generation of automation: the run, one document, file names, downloads and the progress overlay.
add("function", "automation/batch/index.js", "contract", ["generateBatchPDFs"]);
add("function", "automation/batch/index.js", "unread", [
  "generateSinglePDF",
  "collectExtractionOutputs",
  "generateFilename",
  "stripPdfExtension",
  "downloadBlob",
  "showProgressOverlay",
  "updateProgress",
  "hideProgressOverlay",
  "applyAutomationSettings",
  "restoreOriginalSettings",
  "snapshotAutomationMaps",
  "captureSearchReplaceState",
]);
// The automation's output settings and the workflow file's export and import.
add("function", "automation/workflow-file/index.js", "unread", [
  "saveSettings",
  "loadSettings",
  "exportPortableAutomationWorkflow",
  "importPortableAutomationWorkflow",
]);

// Features not built yet: named here so that they publish under these names.
add("value", "later: text bar styles", "contract", ["boldBtn", "italicBtn"]);
add("function", "later: element tools", "contract", ["cropBoxForVisualMargins"]);
add("function", "later: notifications footer", "contract", ["onToastDontShowAgain"]);
add("value", "later: text recognition", "contract", ["lastOcrText"]);

/** Every published name, in the order above. */
export const PUBLISHED_NAMES = Object.freeze(rows);

/** True for a row of a feature not built yet. */
export function isLater(row) {
  return row.owner.startsWith("later:");
}
