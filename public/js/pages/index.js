// Entry of the thumbnail pane and the page operations: `installPages` binds
// the pane, the Add Pages dialog and the Page menu's rotations, and
// publishes on window what classic scripts and automation call by name.

import { defineLiveProperty } from "../elements/publish.js";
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

import { publishForTests, publishLiveForTests } from "../wiring/test-object.js";

function publish() {
  Object.assign(window, { deletePageDirectly, addBlankPage });
  if (!Object.hasOwn(window, "previewItems")) {
    defineLiveProperty(window, "previewItems", () => pane.previewItems, setPreviewItems);
  }
  publishForTests({
    createPreviewThumbnails,
    deleteSelectedPreviewPages,
    reorderPages,
    setPageRotation,
    whenPageRotationsIdle,
    waitForPendingPageSave,
  });
  publishLiveForTests(
    "lastFocusArea",
    () => pane.lastFocusArea,
    (value) => {
      pane.lastFocusArea = value === "preview" ? "preview" : "canvas";
    },
  );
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
