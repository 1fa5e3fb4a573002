// The per-page element maps that hold every user edit. Each map goes from a
// page's original page number (a number, never its text) to that page's
// records: a list per page, except `cropSettings` (one margins record) and
// `pageRotations` (one angle). Undo and redo replace whole map objects, so
// readers take the current map from `elementMaps` at the time of use.
// No DOM, no window; the map names come from the kind table.

import { ELEMENT_MAP_NAMES, PAGE_DELETION_MAP_NAMES, PAGE_LIST_MAP_NAMES } from "./kinds.js";

export { ELEMENT_MAP_NAMES, PAGE_DELETION_MAP_NAMES, PAGE_LIST_MAP_NAMES };

/** The current map object of every kind, by map name. */
export const elementMaps = Object.fromEntries(ELEMENT_MAP_NAMES.map((name) => [name, new Map()]));

/**
 * The values imported for the document's own form fields: field name →
 * {actualFieldName, value, type}. One Map for the life of the page, cleared
 * in place when the editor is reset.
 */
export const formFields = new Map();

/**
 * Replaces the map of kind `name` (undo and redo restore new map objects).
 * Throws on an unknown name or a value that is not a Map.
 */
export function replaceElementMap(name, map) {
  if (!Object.hasOwn(elementMaps, name)) throw new Error(`Unknown element map "${name}"`);
  if (!(map instanceof Map)) throw new TypeError(`Element map "${name}" must be a Map`);
  elementMaps[name] = map;
}

/** Gives original page `pageNum` an empty list in each map a page box needs, keeping existing lists. */
export function ensurePageEntries(pageNum) {
  for (const name of PAGE_LIST_MAP_NAMES) {
    const map = elementMaps[name];
    if (!map.has(pageNum)) map.set(pageNum, []);
  }
}

/** Removes original page `pageNum` from every map a page deletion clears. */
export function removePageEntries(pageNum) {
  for (const name of PAGE_DELETION_MAP_NAMES) elementMaps[name].delete(pageNum);
}

/** Empties every map and `formFields` in place, so references held elsewhere see the change. */
export function clearElementMaps() {
  for (const map of Object.values(elementMaps)) map.clear();
  formFields.clear();
}

/**
 * True when `map` holds an entry that counts as an edit: a non-empty list,
 * or a value other than a list, null or undefined.
 */
export function mapHasEntries(map) {
  for (const value of map.values()) {
    if (Array.isArray(value) ? value.length > 0 : value != null) return true;
  }
  return false;
}

/** The list of records of kind `name` on original page `pageNum`; an empty list when there is none. */
export function recordsOnPage(name, pageNum) {
  const value = elementMaps[name]?.get(pageNum);
  return Array.isArray(value) ? value : [];
}

/**
 * A new Map with the same keys whose values are JSON deep copies. Node
 * references inside records (a text box's `textarea`) do not survive as
 * nodes: the copy holds plain data there until a re-render sets a new node.
 */
export function deepCloneMap(map) {
  const copy = new Map();
  for (const [key, value] of map) {
    copy.set(key, value === undefined ? undefined : JSON.parse(JSON.stringify(value, withoutNodes)));
  }
  return copy;
}

// A live node carries expando references (its buttons and handles) that may
// lead back to it; it is copied as an empty object instead of walked.
function withoutNodes(key, value) {
  const isNode =
    value !== null &&
    typeof value === "object" &&
    typeof value.nodeType === "number" &&
    typeof value.nodeName === "string";
  return isNode ? {} : value;
}
