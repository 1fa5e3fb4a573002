// The calls that opening, appending and resetting make into editor modules
// that publish their functions on `window` (zoom and current page,
// thumbnails and page operations, element nodes and undo, tool modes, the
// page-level tools, personal-data and edited-text state). Every call goes
// through here by the published name; until the module that publishes it is
// loaded, the step is skipped and the call answers undefined.

function call(name, ...args) {
  const fn = window[name];
  return typeof fn === "function" ? fn(...args) : undefined;
}

/** True when the module publishing `name` is loaded. */
export function isAvailable(name) {
  return typeof window[name] === "function";
}

export const laterParts = {
  /** Empties the personal-data masks, results and queues. */
  clearPiiRedactionState: () => call("clearPiiRedactionState"),
  /** Re-marks edited spans of a freshly built text layer and redraws its masks. */
  syncEditedTextMasksForPage: (pageBox) => call("syncEditedTextMasksForPage", pageBox),
  /** Builds the element nodes of one page from the maps. */
  buildPageElementNodes: (pageBox, originalPage) => call("buildPageElementNodes", pageBox, originalPage),
  /** Attaches box drawing (fields, redactions), text placing and the Edit Text click handler. */
  attachPageToolHandlers: (pageBox, originalPage) => call("attachPageToolHandlers", pageBox, originalPage),
  /** Rebuilds the thumbnail pane for a loaded document. */
  createPreviewThumbnails: (pdf) => call("createPreviewThumbnails", pdf),
  /** Re-renders pages with their stored user rotations; may answer a promise. */
  applyStoredRotations: () => call("applyStoredRotations"),
  /** (Re)starts current-page tracking. */
  observePageVisibility: () => call("observePageVisibility"),
  /** Applies `window.currentZoom` to every page box and element node. */
  updateZoom: (showIndicator) => call("updateZoom", showIndicator),
  /** Zoom for a preset ("page-fit", ...) from container and content sizes. */
  calculateZoomScale: (value, containerSize, contentSize, isLandscape) =>
    call("calculateZoomScale", value, containerSize, contentSize, isLandscape),
  /** Debounced sharp re-render of the visible pages at the current zoom. */
  scheduleRerenderPagesAtZoom: (delay) => call("scheduleRerenderPagesAtZoom", delay),
  /** Jumps to a visible page number. */
  scrollToPage: (pageNum) => call("scrollToPage", pageNum),
  /** Makes a visible page number's thumbnail the active one. */
  setActiveThumbnail: (pageNum, options) => call("setActiveThumbnail", pageNum, options),
  /** Resolves once a background save of the loaded bytes by a page operation has ended. */
  waitForPendingPageSave: () => call("waitForPendingPageSave"),
  /** Makes the page boxes follow the thumbnails' order. */
  reorderPages: () => call("reorderPages"),
  /** Numbers page boxes and thumbnails 1..n in their order. */
  updatePageNumbering: () => call("updatePageNumbering"),
  /** Removes every element node and rebuilds all of them from the maps. */
  rerenderAnnotations: () => call("rerenderAnnotations"),
  /** Draws (or removes) the watermark preview on every page box. */
  renderWatermarkPreview: () => call("renderWatermarkPreview"),
  /** Leaves every tool mode. */
  resetModes: () => call("resetModes"),
  /** Re-arms a remembered tool after a load (field drawing, Edit Text, Lock). */
  rearmTool: (buttonId) => call("rearmTool", buttonId),
  /** Empties both undo stacks and refreshes their buttons. */
  clearUndoHistory: () => call("clearUndoHistory"),
  /** Refreshes the automation's output-name template from the document name. */
  refreshAutomationOutputName: () => call("refreshAutomationOutputName"),
};
