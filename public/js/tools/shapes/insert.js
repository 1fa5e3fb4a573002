// Placing a shape: from a rectangle placement (a drag's box, a click's
// point) or, without one, centred in the visible part of the most visible
// page.

import { elementMaps } from "../../elements/element-maps.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { createShapeRecord } from "../../elements/records.js";
import { takeUndoSnapshot } from "../../interaction/element-dom.js";
import { selectElement } from "../../interaction/selection.js";
import { placementTarget } from "../redact/placement-page.js";
import { SHAPE_TOOLS, shapeBox } from "./geometry.js";
import { shapeStyleOf, createShapeNode } from "./node.js";
import { wireShapeNode } from "./render.js";

/**
 * Places a shape of `type` ("rectangle", "circle", "line", "arrow") by
 * `placement` ({page, rect} or null; see `shapeBox`) with the default
 * style, after an undo snapshot; selects it and marks unsaved changes.
 * Answers the node, or null when there is no page to place it on. Throws
 * on an unknown type.
 */
export function insertShape(type, placement = null) {
  if (!Object.hasOwn(SHAPE_TOOLS, type)) throw new Error(`Unknown shape type "${type}"`);
  const target = placementTarget(placement);
  if (!target) return null;
  const { page, key, visible, zoom } = target;
  const centre = { x: visible.left + visible.width / 2, y: visible.top + visible.height / 2 };
  const record = createShapeRecord({ type, ...shapeBox(type, { rect: placement?.rect ?? null, centre, zoom }) });
  const node = createShapeNode(record, { handleColor: shapeStyleOf(record).borderColor });
  takeUndoSnapshot();
  if (!Array.isArray(elementMaps.shapes.get(key))) elementMaps.shapes.set(key, []);
  elementMaps.shapes.get(key).push(record);
  markDocumentChanged();
  page.appendChild(node);
  wireShapeNode(node, record, key);
  selectElement(node);
  return node;
}
