// Entry of the thumbnail pane and the page operations: `installPages` binds
// the pane, the Add Pages dialog and the Page menu's rotations, and
// publishes on window what classic scripts and automation call by name.

import { defineLiveProperty } from "../elements/publish.js";
import { provideHooks } from "../wiring/hooks.js";
import { bindAddPageDialog } from "./add-page-dialog.js";
import { addBlankPage, waitForPendingPageSave } from "./blank-page.js";
import { deletePageDirectly, deleteSelectedPreviewPages } from "./delete-pages.js";
import { reorderPages, updatePageNumbering } from "./page-order.js";
import { rerenderPageWithRotation } from "./page-rerender.js";
import { pane, setPreviewItems } from "./pane-state.js";
import { bindPaneVisibility, setPreviewPanePinned } from "./pane-visibility.js";
import {
  applyStoredRotations,
  bindRotationButtons,
  rotateAllPages,
  rotateCurrentPage,
  setPageRotation,
  updatePreviewThumbnailWithRotation,
  whenPageRotationsIdle,
} from "./rotation.js";
import {
  bindPageAreaFocus,
  focusPageArea,
  handlePreviewItemClick,
  selectPreviewItem,
  selectPreviewPageByNum,
  setActiveThumbnail,
} from "./selection.js";
import { createPreviewThumbnails } from "./pane-build.js";
import { createPreviewForPage, createPreviewItem } from "./thumbnails.js";

function publish() {
  Object.assign(window, {
    createPreviewThumbnails,
    createPreviewForPage,
    createPreviewItem,
    setActiveThumbnail,
    selectPreviewItem,
    selectPreviewPageByNum,
    handlePreviewItemClick,
    setPreviewPanePinned,
    focusPageArea,
    deletePageDirectly,
    deleteSelectedPreviewPages,
    reorderPages,
    updatePageNumbering,
    addBlankPage,
    rotateCurrentPage,
    rotateAllPages,
    setPageRotation,
    applyStoredRotations,
    rerenderPageWithRotation,
    updatePreviewThumbnailWithRotation,
    whenPageRotationsIdle,
    waitForPendingPageSave,
  });
  if (!Object.hasOwn(window, "previewItems")) {
    defineLiveProperty(window, "previewItems", () => pane.previewItems, setPreviewItems);
  }
  defineLiveProperty(
    window,
    "lastFocusArea",
    () => pane.lastFocusArea,
    (value) => {
      pane.lastFocusArea = value === "preview" ? "preview" : "canvas";
    },
  );
  defineLiveProperty(
    window,
    "isDraggingPages",
    () => pane.isDraggingPages,
    () => {},
  );
  defineLiveProperty(window, "pageRotationQueue", whenPageRotationsIdle, () => {});
}

/** Publishes the pane's functions and state, provides its hooks and binds its controls. */
export function installPages() {
  publish();
  provideHooks({ setActiveThumbnail });
  bindPaneVisibility();
  bindPageAreaFocus();
  bindRotationButtons();
  bindAddPageDialog({ addBlankPage });
}
