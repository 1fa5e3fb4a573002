// The personal-data state of the open document: the last scan's results,
// the two removal queues, the preview masks per original page, and whether
// the dialog's results were queued since it opened. Not part of undo;
// emptied at every document load.

export const piiState = {
  /** piiScanResult[] of the last scan. */
  piiScanResults: /** @type {Record<string, any>[]} */ ([]),
  /** piiTextRedaction[]: document text to remove at export. */
  pendingPiiRedactions: /** @type {Record<string, any>[]} */ ([]),
  /** piiAnnotationRedaction[]: ranges cut from text boxes at export. */
  pendingPiiAnnotationRedactions: /** @type {Record<string, any>[]} */ ([]),
  /** Original page number → [{id, rect, key, zoom}]. */
  piiMaskRects: new Map(),
  piiRedactionAppliedInModal: false,
};

/** Empties the results, both queues, the masks and the applied flag. */
export function resetPiiState() {
  piiState.piiScanResults = [];
  piiState.pendingPiiRedactions = [];
  piiState.pendingPiiAnnotationRedactions = [];
  piiState.piiMaskRects = new Map();
  piiState.piiRedactionAppliedInModal = false;
}
