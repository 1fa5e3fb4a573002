// Entry of the shape tools: the registration for "shapes" (the node
// builder, made when this module is imported so every rebuild and paste
// finds it; shapes are deleted through the shared path and drawn by the
// export's page composition), and `installShapes`, which binds the
// Rectangle, Circle, Line and Arrow buttons to a rectangle placement and
// the shape bar, and publishes `insertShape` and `makeShapeResizable`.

import { registerElementTool } from "../../elements/node-builders.js";
import { registerRectPlacementExit, toggleRectPlacement } from "../redact/rect-placement.js";
import { bindShapeBar } from "./bar.js";
import { SHAPE_TOOLS } from "./geometry.js";
import { insertShape } from "./insert.js";
import { renderShape } from "./render.js";
import { makeShapeResizable } from "./resize.js";

export { insertShape, makeShapeResizable, renderShape };
export { applyShapeStyles, updateShapeVisualStyles } from "./node.js";
export {
  getSelectedShapeData,
  hideShapeControls,
  positionShapeControlsAboveElement,
  showShapeControls,
  updateShapeFromControls,
} from "./bar.js";

registerElementTool("shapes", {
  buildNode: (record, { pageBox, originalPage }) =>
    renderShape(record, pageBox, originalPage, record.automationStepId ?? null),
});

let installed = false;

/** Binds the four shape buttons and the shape bar. */
export function installShapes() {
  if (installed) return;
  installed = true;
  registerRectPlacementExit();
  for (const [type, { buttonId, label }] of Object.entries(SHAPE_TOOLS)) {
    document.getElementById(buttonId)?.addEventListener("click", (event) =>
      toggleRectPlacement({
        button: event.currentTarget,
        label,
        onPlace: (page, rect) => insertShape(type, { page, rect }),
      }),
    );
  }
  bindShapeBar();
}

/**
 * `insertShape` and `makeShapeResizable`, for the page's other scripts.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { insertShape, makeShapeResizable } };
}
