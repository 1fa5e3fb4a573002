// Entry of the page tools: comments, the Crop tool (their exits and page
// handlers registered with the tool modes) and the link button with its
// dialog; `createCommentIndicator` on window for the automation.

import { provideHook } from "../../wiring/hooks.js";
import { bindCropTool, removeCropOverlays } from "./crop-overlay.js";
import { bindLinkDialog } from "./link-dialog.js";
import { attachCommentPlacement, bindComments, createCommentIndicator, leaveCommentMode } from "./comments.js";

/** Binds comments, the Crop tool and the link dialog. */
export function installPageTools() {
  provideHook("resetModes", () => {
    leaveCommentMode();
    removeCropOverlays(document);
  });
  provideHook("attachPageToolHandlers", (pageBox) => attachCommentPlacement(pageBox));
  bindComments();
  bindCropTool();
  bindLinkDialog();
}

/**
 * `createCommentIndicator`, for the automation.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { createCommentIndicator } };
}
