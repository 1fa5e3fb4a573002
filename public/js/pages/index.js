// Entry of the thumbnail pane and the page operations: binds the pane, the
// Add Pages dialog and the Page menu's rotations, and publishes on window
// what the loading, undo, export and automation code call by name.

import { getPdfDoc } from "../document/loaded-state.js";
import { defineLiveProperty } from "../elements/publish.js";
import { bindAddPageDialog } from "./add-page-dialog.js";
import { addBlankPage, resetOriginalPageNumbers, waitForPendingPageSave } from "./blank-page.js";
import { deletePageDirectly, deleteSelectedPreviewPages } from "./delete-pages.js";
import { reorderPages, updatePageNumbering } from "./page-order.js";
import { rerenderPageWithRotation } from "./page-rerender.js";
import { pane, setPreviewItems } from "./pane-state.js";
import { bindPaneVisibility, setPreviewPanePinned } from "./pane-visibility.js";
import {
  applyStoredRotations, bindRotationButtons, rotateAllPages, rotateCurrentPage, setPageRotation,
  updatePreviewThumbnailWithRotation, whenPageRotationsIdle,
} from "./rotation.js";
import {
  bindPageAreaFocus, focusPageArea, handlePreviewItemClick, selectPreviewItem, selectPreviewPageByNum,
  setActiveThumbnail,
} from "./selection.js";
import { createPreviewForPage, createPreviewItem, createPreviewThumbnails as buildPane } from "./thumbnails.js";

/** Rebuilds the pane for a loaded library document `pdf`; new pages are numbered after its pages. */
function createPreviewThumbnails(pdf) {
  if (!pdf) return;
  resetOriginalPageNumbers(pdf.numPages, getPdfDoc());
  buildPane(pdf);
}

function publish() {
  Object.assign(window, {
    createPreviewThumbnails, createPreviewForPage, createPreviewItem, setActiveThumbnail, selectPreviewItem,
    selectPreviewPageByNum, handlePreviewItemClick, setPreviewPanePinned, focusPageArea, deletePageDirectly,
    deleteSelectedPreviewPages, reorderPages, updatePageNumbering, addBlankPage, rotateCurrentPage,
    rotateAllPages, setPageRotation, applyStoredRotations, rerenderPageWithRotation,
    updatePreviewThumbnailWithRotation, whenPageRotationsIdle, waitForPendingPageSave,
  });
  if (!Object.hasOwn(window, "previewItems")) {
    defineLiveProperty(window, "previewItems", () => pane.previewItems, setPreviewItems);
  }
  defineLiveProperty(window, "lastFocusArea", () => pane.lastFocusArea, (value) => {
    pane.lastFocusArea = value === "preview" ? "preview" : "canvas";
  });
  defineLiveProperty(window, "isDraggingPages", () => pane.isDraggingPages, () => {});
  defineLiveProperty(window, "pageRotationQueue", whenPageRotationsIdle, () => {});
}

publish();
bindPaneVisibility();
bindPageAreaFocus();
bindRotationButtons();
bindAddPageDialog({ addBlankPage });
