// Which page boxes the page previews mark: the pages the run will delete
// and the rotation each page will get. Pure: the page boxes come in as
// {original, position} (original page number, 1-based place in the view).
// Every page list is read through the shared page-range helpers,
// which never iterate past the document, so "1-999999999" costs no more
// than the pages shown.

import { parsePageRangeIndices } from "../../pages/page-ranges.js";
import { ADD_PAGE_DEFAULTS, firstOfType } from "../step-types.js";
import { MAX_PAGES_TO_ADD } from "../validation.js";

const orDefault = (value, fallback) => (value === undefined || value === null ? fallback : value);

/**
 * The pages an Add Page step inserts into the built document before the
 * deletions run, as {index, count} (inserted after `index` pages), or null
 * when it inserts none: its pages already are in the editor, or its count
 * is not a number from 1 to the panel's limit.
 */
export function insertedBeforeDeletion(step, pageTotal) {
  const config = step?.config ?? {};
  if (Number(config.pagesCreated) >= 1) return null;
  const count = Number(orDefault(config.count, ADD_PAGE_DEFAULTS.count));
  if (!Number.isInteger(count) || count < 1 || count > MAX_PAGES_TO_ADD) return null;
  const position = orDefault(config.position, ADD_PAGE_DEFAULTS.position);
  if (position === "start") return { index: 0, count };
  if (position === "after") {
    const after = Math.floor(Number(orDefault(config.afterPage, ADD_PAGE_DEFAULTS.afterPage)));
    return { index: Math.max(0, Math.min(Number.isFinite(after) ? after : 1, pageTotal)), count };
  }
  return { index: pageTotal, count };
}

/**
 * The view positions (a Set of 1-based places) of the pages that the
 * Delete Pages steps of `steps` remove. Deletions run after the first Add
 * Page step inserted its pages, so a page shown at place p is page p of
 * the built document, or p + count when the insertion comes before it.
 */
export function deletedPositions(steps, boxes) {
  const total = boxes.length;
  const addPage = firstOfType(steps, "add-page");
  const inserted = addPage ? insertedBeforeDeletion(addPage, total) : null;
  const builtTotal = total + (inserted?.count ?? 0);
  const deleted = new Set();
  for (const step of steps ?? []) {
    if (step?.type !== "delete-pages" || String(step.config?.pages ?? "").trim() === "") continue;
    for (const index of parsePageRangeIndices(step.config.pages, builtTotal)) deleted.add(index + 1);
  }
  const marked = new Set();
  for (const { position } of boxes) {
    const built = inserted && position > inserted.index ? position + inserted.count : position;
    if (deleted.has(built)) marked.add(position);
  }
  return marked;
}

/**
 * The rotation preview of every box as a Map from original page number to
 * degrees (0-359, only non-zero sums): the degrees (90 when absent) of
 * every Rotate Pages step listing the page, summed modulo 360. An empty
 * or "all" page list lists every box.
 */
export function rotationByOriginalPage(steps, boxes) {
  const highest = boxes.reduce((most, box) => Math.max(most, box.original), boxes.length);
  const sums = new Map();
  for (const step of steps ?? []) {
    if (step?.type !== "rotate-pages") continue;
    const pages = String(step.config?.pages ?? "");
    const everyBox = pages.trim() === "" || pages.trim().toLowerCase() === "all";
    const listed = everyBox ? null : new Set(parsePageRangeIndices(pages, highest).map((index) => index + 1));
    const degrees = Number(orDefault(step.config?.degrees, 90)) || 0;
    for (const { original } of boxes) {
      if (!listed || listed.has(original)) sums.set(original, (sums.get(original) ?? 0) + degrees);
    }
  }
  const result = new Map();
  for (const [page, sum] of sums) {
    const degrees = ((sum % 360) + 360) % 360;
    if (degrees !== 0) result.set(page, degrees);
  }
  return result;
}
