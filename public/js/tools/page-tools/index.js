// Entry of the page tools: the Crop tool (its exit registered with the
// tool modes) and the link button with its dialog.

import { registerLaterPart } from "../../wiring/later-parts.js";
import { bindCropTool, removeCropOverlays } from "./crop-overlay.js";
import { bindLinkDialog } from "./link-dialog.js";

/** Binds the Crop tool and the link dialog. */
export function installPageTools({ win = window } = {}) {
  registerLaterPart("resetModes", () => removeCropOverlays(win.document));
  bindCropTool({ root: win });
  bindLinkDialog({ root: win });
}
