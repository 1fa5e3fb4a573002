// The element clipboard without the page: which kinds can be copied, the
// copy kept on the clipboard, the identifiers of copies and where a paste
// puts its copy. A copy never carries a live node and never shares a
// mutable object or list with its source, so editing a pasted table's
// cells or a highlight's rectangles cannot change the original.

import { CLIPBOARD_TYPE_BY_CLASS, MAP_BY_CLIPBOARD_TYPE, firstClassMatch } from "../elements/kinds.js";
import { cloneRecordData } from "../history/clone.js";

export { MAP_BY_CLIPBOARD_TYPE };

/** A copy pasted onto the page it was copied from moves this far right and down (base px). */
export const PASTE_OFFSET = 20;

/** The clipboard type of an element node (anything with a `classList`), or null when it cannot be copied. */
export function clipboardTypeOf(node) {
  return firstClassMatch(CLIPBOARD_TYPE_BY_CLASS, node);
}

/**
 * The clipboard entry for `record` of clipboard `type`: {type, data (a copy
 * of the record), stepId (owner or null), sourcePage}. Throws on an
 * unknown type or a missing record.
 */
export function createClipboardEntry(type, record, { stepId = null, sourcePage = null } = {}) {
  if (!Object.hasOwn(MAP_BY_CLIPBOARD_TYPE, type)) throw new Error(`Elements of type "${type}" cannot be copied`);
  if (record === null || typeof record !== "object") throw new TypeError("There is no record to copy");
  return { type, data: cloneRecordData(record), stepId: stepId ?? null, sourcePage: sourcePage ?? null };
}

/**
 * A maker of copy identifiers "<type>-<ms>" from `now()` (milliseconds).
 * Copies made in the same millisecond get "-2", "-3", ... after it, so no
 * two copies share an id.
 */
export function createCopyIdMaker(now = Date.now) {
  let lastMs = null;
  let sameMsCount = 0;
  return (type) => {
    const ms = Math.floor(now());
    sameMsCount = ms === lastMs ? sameMsCount + 1 : 1;
    lastMs = ms;
    return sameMsCount === 1 ? `${type}-${ms}` : `${type}-${ms}-${sameMsCount}`;
  };
}

/**
 * The record a paste adds: a fresh copy of `entry.data` with `id`, moved by
 * PASTE_OFFSET when the entry has no source page or `ontoSourcePage` is
 * true (a copy pasted onto another page keeps its position). A shape's line
 * ends follow its box; the entry's owner becomes the copy's
 * `automationStepId`.
 */
export function pastedRecord(entry, { id, ontoSourcePage }) {
  const record = cloneRecordData(entry.data);
  const offset = entry.sourcePage == null || ontoSourcePage ? PASTE_OFFSET : 0;
  record.id = id;
  record.x = (Number(record.x) || 0) + offset;
  record.y = (Number(record.y) || 0) + offset;
  if (entry.type === "shape") {
    const width = Number(record.width) || 0;
    const middle = record.y + (Number(record.height) || 0) / 2;
    Object.assign(record, { startX: record.x, startY: middle, endX: record.x + width, endY: middle });
  }
  if (entry.stepId != null) record.automationStepId = entry.stepId;
  return record;
}
