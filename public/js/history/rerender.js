// Rebuilding element nodes from the maps: all pages after undo and redo,
// one page when a load builds its page box. Nodes are built only through
// the builders the element tools register; records of a kind without a
// builder are an error, reported once the other kinds' nodes are built.

import { elementMaps } from "../elements/element-maps.js";
import { REBUILT_MAP_NAMES, REBUILT_NODE_CLASSES } from "../elements/kinds.js";
import { getElementNodeBuilder } from "../elements/node-builders.js";
import { getCurrentZoom } from "../state/view-state.js";
import { hooks } from "../wiring/hooks.js";
import { getStateVersion } from "./version.js";
import { queryAll } from "../dom.js";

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
  Promise.resolve(result).then(
    (node) => {
      if (node && version !== getStateVersion()) removeElementNode(node);
    },
    (error) => console.error(`Could not rebuild a node of "${mapName}":`, error),
  );
}

// The nodes of one page; answers the maps whose records had no builder.
function buildPageNodes(pageBox, originalPage) {
  const unbuilt = [];
  if (!pageBox || !Number.isInteger(originalPage)) return unbuilt;
  const version = getStateVersion();
  const context = { pageBox, originalPage, zoom: zoomNow(), isCurrent: () => version === getStateVersion() };
  for (const mapName of REBUILT_MAP_NAMES) {
    const build = getElementNodeBuilder(mapName);
    const records = elementMaps[mapName].get(originalPage);
    if (!Array.isArray(records) || records.length === 0) continue;
    if (!build) {
      unbuilt.push(mapName);
      continue;
    }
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
  return unbuilt;
}

function failOnUnbuilt(unbuilt) {
  const names = [...new Set(unbuilt)];
  if (names.length > 0)
    throw new Error(`No node builder is registered for the records of ${names.map((name) => `"${name}"`).join(", ")}.`);
}

/**
 * Builds the nodes of original page `originalPage`'s records into
 * `pageBox`, map by map in REBUILT_MAP_NAMES order, through each map's
 * registered builder. Builders get (record, {pageBox, originalPage, zoom,
 * isCurrent}); `isCurrent()` turns false once an undo or redo started
 * after this build, and a builder that finishes later (an image load) must
 * then not append its node. A builder may answer a promise of its node;
 * a node that arrives after the state moved on is removed. Throws, after
 * building every other node, when records of a map without a builder are
 * on the page.
 */
export function buildPageElementNodes(pageBox, originalPage) {
  failOnUnbuilt(buildPageNodes(pageBox, originalPage));
}

/**
 * Removes every element node of the page area and rebuilds all of them
 * from the maps at the current zoom. Throws, once every page is built,
 * when records of a map without a builder were met.
 */
export function rerenderAnnotations() {
  const container = document.getElementById("pdf-container");
  if (!container) return;
  for (const node of container.querySelectorAll(ELEMENT_NODE_SELECTOR)) node.remove();
  const unbuilt = [];
  for (const pageBox of queryAll(".page", HTMLElement, container)) {
    unbuilt.push(...buildPageNodes(pageBox, Number.parseInt(pageBox.dataset.originalPage ?? "", 10)));
  }
  // The rebuild removed the tools' page canvases with the nodes.
  hooks.rebuildToolCanvases();
  failOnUnbuilt(unbuilt);
}
