// Rebuilding element nodes from the maps: all pages after undo and redo,
// one page when a load builds its page box. Nodes are built only through
// the builders the element tools register; a kind without a builder stays
// in its map and is simply not shown.

import { elementMaps } from "../elements/element-maps.js";
import { getElementNodeBuilder } from "../elements/node-builders.js";
import { getCurrentZoom } from "../state/view-state.js";
import { getStateVersion } from "./version.js";

/** The maps whose records get nodes, in the order they are built on each page. */
export const REBUILT_MAP_NAMES = Object.freeze([
  "annotations", "inputBoxes", "signatures", "images", "blackBoxes", "highlights", "drawings", "tables", "shapes",
]);

/** Classes of the nodes a full rebuild removes; comment markers, link styling and watermarks stay. */
export const REBUILT_NODE_CLASSES = Object.freeze([
  "annotation-text", "box-preview", "signature-image", "freehand-image", "pdf-image", "black-box",
  "text-highlight", "text-strikethrough", "text-underline", "pdf-table", "draw-canvas", "drawing-element",
  "pdf-shape", "resize-handle", "table-resize-handle", "rotation-handle", "delete-button",
]);

const ELEMENT_NODE_SELECTOR = REBUILT_NODE_CLASSES.map((name) => `.${name}`).join(", ");

function zoomNow() {
  return getCurrentZoom();
}

/** Removes a node and the companions it holds references to (delete button, handles). */
export function removeElementNode(node) {
  if (!node) return;
  node.deleteBtn?.remove();
  for (const handle of Object.values(node.resizeHandles ?? {})) handle?.remove?.();
  node.rotationHandle?.remove();
  node.remove();
}

// A builder that waits for something (an image load) answers a promise of
// its node; when the state moved on meanwhile, the late node is dropped.
function settleLateNode(result, version, mapName) {
  Promise.resolve(result).then((node) => {
    if (node && version !== getStateVersion()) removeElementNode(node);
  }, (error) => console.error(`Could not rebuild a node of "${mapName}":`, error));
}

/**
 * Builds the nodes of original page `originalPage`'s records into
 * `pageBox`, map by map in REBUILT_MAP_NAMES order, through each map's
 * registered builder. Builders get (record, {pageBox, originalPage, zoom,
 * isCurrent}); `isCurrent()` turns false once an undo or redo started
 * after this build, and a builder that finishes later (an image load) must
 * then not append its node. A builder may answer a promise of its node;
 * a node that arrives after the state moved on is removed.
 */
export function buildPageElementNodes(pageBox, originalPage) {
  if (!pageBox || !Number.isInteger(originalPage)) return;
  const version = getStateVersion();
  const context = { pageBox, originalPage, zoom: zoomNow(), isCurrent: () => version === getStateVersion() };
  for (const mapName of REBUILT_MAP_NAMES) {
    const build = getElementNodeBuilder(mapName);
    const records = elementMaps[mapName].get(originalPage);
    if (!build || !Array.isArray(records)) continue;
    for (const record of records) {
      try {
        const result = build(record, context);
        if (typeof result?.then === "function") settleLateNode(result, version, mapName);
      } catch (error) {
        // One broken record must not keep the page's other elements hidden.
        console.error(`Could not rebuild a node of "${mapName}":`, error);
      }
    }
  }
}

/** Removes every element node of the page area and rebuilds all of them from the maps at the current zoom. */
export function rerenderAnnotations() {
  const container = document.getElementById("pdf-container");
  if (!container) return;
  for (const node of container.querySelectorAll(ELEMENT_NODE_SELECTOR)) node.remove();
  for (const pageBox of container.querySelectorAll(".page")) {
    buildPageElementNodes(pageBox, Number.parseInt(pageBox.dataset.originalPage ?? "", 10));
  }
}
