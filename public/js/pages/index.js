// Entry of the thumbnail pane and the page operations: `installPages` binds
// the pane, the Add Pages dialog and the Page menu's rotations;
// `windowPublication` gives the window's writer what classic scripts and
// automation call by name.

import { provideHooks } from "../wiring/hooks.js";
import { bindAddPageDialog } from "./add-page-dialog.js";
import { addBlankPage, waitForPendingPageSave } from "./blank-page.js";
import { deletePageDirectly, deleteSelectedPreviewPages } from "./delete-pages.js";
import { reorderPages } from "./page-order.js";

import { pane, setPreviewItems } from "./pane-state.js";
import { bindPaneVisibility } from "./pane-visibility.js";
import { bindRotationButtons, setPageRotation, whenPageRotationsIdle } from "./rotation.js";
import { bindPageAreaFocus, setActiveThumbnail } from "./selection.js";
import { createPreviewThumbnails } from "./pane-build.js";

/**
 * The page operations and the thumbnails on the window (the thumbnails only
 * when the window has no such name yet); the pane's operations and focus for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { deletePageDirectly, addBlankPage },
    live: { previewItems: { get: () => pane.previewItems, set: setPreviewItems, ifAbsent: true } },
    testValues: {
      createPreviewThumbnails,
      deleteSelectedPreviewPages,
      reorderPages,
      setPageRotation,
      whenPageRotationsIdle,
      waitForPendingPageSave,
    },
    testLive: {
      lastFocusArea: {
        get: () => pane.lastFocusArea,
        set: (value) => {
          pane.lastFocusArea = value === "preview" ? "preview" : "canvas";
        },
      },
    },
  };
}

/** Provides the pane's hooks and binds its controls. */
export function installPages() {
  provideHooks({ setActiveThumbnail });
  bindPaneVisibility();
  bindPageAreaFocus();
  bindRotationButtons();
  bindAddPageDialog({ addBlankPage });
}
