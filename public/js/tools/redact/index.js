// Entry of the redaction-box tool: its registration for "blackBoxes" (the
// node builder, made when this module is imported so every rebuild and
// paste finds it; boxes are deleted through the shared path and removed
// from the output by the export's redaction), and `installRedactTool`,
// which binds the Redact button to a rectangle placement and makes
// leaving the tool modes disarm any placement.

import { registerElementTool } from "../../elements/node-builders.js";
import { buildBlackBoxNode, insertRedactInViewport } from "./insert.js";
import {
  cancelRectPlacement,
  registerRectPlacementExit,
  startRectPlacement,
  toggleRectPlacement,
} from "./rect-placement.js";

export { buildBlackBoxNode, cancelRectPlacement, insertRedactInViewport, startRectPlacement };

const BUTTON_ID = "black-box-mode";
const LABEL = "a redaction box";

registerElementTool("blackBoxes", { buildNode: buildBlackBoxNode });

let installed = false;

/** Binds the Redact button and registers the placement's exit from the tool modes. */
export function installRedactTool() {
  if (installed) return;
  installed = true;
  registerRectPlacementExit();
  document.getElementById(BUTTON_ID)?.addEventListener("click", (event) =>
    toggleRectPlacement({
      button: event.currentTarget,
      label: LABEL,
      onPlace: (page, rect) => insertRedactInViewport({ page, rect }),
    }),
  );
}
