// Copies of element records that own every object and array they hold but
// share the strings. Strings are immutable, so two records holding the same
// 2 MB image data URL can point at one string; a JSON round trip would make
// a new 2 MB string for every copy instead. Blobs (the files a merge step
// keeps) are immutable too and pass by reference, never read key by key.
// Live nodes held by a record (a text box's `textarea`) are left out of
// the copy. A leaf module: no DOM.

function isNode(value) {
  return typeof value.nodeType === "number" && typeof value.nodeName === "string";
}

function isBlob(value) {
  return typeof Blob === "function" && value instanceof Blob;
}

/**
 * A copy of `value` in which every array and object is new and every
 * primitive (strings included) and every Blob is the same value. Like JSON, it leaves out
 * functions, undefined fields and DOM nodes (in a list they become null),
 * and reads a non-finite number as null. Throws on a cyclic structure.
 */
export function cloneRecordData(value, ancestors = new Set()) {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (value === null || typeof value !== "object") return typeof value === "function" ? undefined : value;
  if (isNode(value)) return undefined;
  if (isBlob(value)) return value;
  if (ancestors.has(value)) throw new TypeError("Cannot copy a cyclic element record");
  ancestors.add(value);
  let copy;
  if (Array.isArray(value)) {
    copy = value.map((item) => cloneRecordData(item, ancestors) ?? null);
  } else {
    copy = {};
    for (const [key, item] of Object.entries(value)) {
      const field = cloneRecordData(item, ancestors);
      if (field !== undefined) copy[key] = field;
    }
  }
  ancestors.delete(value);
  return copy;
}

/** A new Map with the same keys whose values are copies made by `cloneRecordData`. */
export function cloneElementMap(map) {
  const copy = new Map();
  for (const [key, value] of map) copy.set(key, cloneRecordData(value));
  return copy;
}
