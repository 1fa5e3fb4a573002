// The registry of element tools: what each kind's tool provides, by the map
// its records live in (a row of kinds.js). A tool registers its parts in
// one call:
// - `buildNode(record, context)`: builds the record's node on a page box
//   (after a load, undo or redo, a paste);
// - `drawOnPage(records, context)`: draws the page's records into the
//   output PDF page;
// - `deleteNode(node, pageNum)`: removes the element of `node` (kinds
//   whose records are found by the node rule have a shared one);
// - `placeHandles(node)`: places the node's handles (pictures' placement
//   when absent).
// A part asked for that nobody registered throws, naming the kind.

import { elementKind } from "./kinds.js";

const PARTS = Object.freeze(["buildNode", "drawOnPage", "deleteNode", "placeHandles"]);
const PART_WORDS = Object.freeze({
  buildNode: "node builder",
  drawOnPage: "export drawer",
  deleteNode: "delete path",
  placeHandles: "handle placer",
});

const tools = new Map();

/**
 * Registers the `parts` ({buildNode, drawOnPage, deleteNode, placeHandles},
 * each optional) of the tool of map `mapName`. A part registered again
 * replaces the earlier one; parts not named are kept. Throws on a map no
 * kind has, an unknown part or a part that is not a function.
 */
export function registerElementTool(mapName, parts) {
  elementKind(mapName);
  const given = Object.entries(parts ?? {});
  for (const [part, value] of given) {
    if (!PARTS.includes(part)) throw new Error(`"${part}" is not a part of an element tool.`);
    if (typeof value !== "function") throw new TypeError(`The ${PART_WORDS[part]} for "${mapName}" is not a function.`);
  }
  tools.set(mapName, { ...tools.get(mapName), ...Object.fromEntries(given) });
}

/** The part `part` registered for map `mapName`, or undefined. */
export function registeredToolPart(mapName, part) {
  return tools.get(mapName)?.[part];
}

/** The part `part` registered for map `mapName`. Throws when none is registered. */
export function requireToolPart(mapName, part) {
  const value = registeredToolPart(mapName, part);
  if (!value) throw new Error(`No ${PART_WORDS[part] ?? part} is registered for "${mapName}".`);
  return value;
}

/** Registers `build(record, context)` as the node builder of map `mapName` (see `registerElementTool`). */
export function registerElementNodeBuilder(mapName, build) {
  registerElementTool(mapName, { buildNode: build });
}

/** The node builder registered for map `mapName`, or undefined. */
export function getElementNodeBuilder(mapName) {
  return registeredToolPart(mapName, "buildNode");
}
