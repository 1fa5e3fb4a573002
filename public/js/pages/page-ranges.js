// Page specifications such as "1-3, 5" or "all": which parts are invalid
// for a document of `total` pages, and which 0-based page indices they
// select. Shared by text recognition, image extraction and automation.
// A leaf module: no DOM, no window.

const ALL_PAGES = "all";
const EMPTY_SPECIFICATION = "(empty)";

function isAllPages(spec) {
  return (
    String(spec ?? "")
      .trim()
      .toLowerCase() === ALL_PAGES
  );
}

function isBlank(spec) {
  return String(spec ?? "").trim() === "";
}

function pageCount(total) {
  const count = Math.floor(Number(total));
  return Number.isFinite(count) && count > 0 ? count : 0;
}

function everyPage(total) {
  return Array.from({ length: pageCount(total) }, (_, index) => index);
}

// The trimmed, non-empty parts between the commas.
function specificationParts(spec) {
  return String(spec ?? "")
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

// A part read as {first, last} page numbers (ordered), or null when it is
// not a number or a range of two numbers. Ends are read by their leading
// digits, as integer parsing does.
function readPart(part) {
  const dash = part.indexOf("-");
  if (dash === -1) {
    const page = Number.parseInt(part, 10);
    return Number.isNaN(page) ? null : { first: page, last: page };
  }
  const start = Number.parseInt(part.slice(0, dash), 10);
  const end = Number.parseInt(part.slice(dash + 1), 10);
  if (Number.isNaN(start) || Number.isNaN(end)) return null;
  return { first: Math.min(start, end), last: Math.max(start, end) };
}

/**
 * The invalid parts of a page specification, in the order they appear: a
 * part that is not a number, a range with an end that is not a number,
 * and a page or range that reaches below 1 or above `total`. "all" and an
 * empty specification have none; one of only commas answers ["(empty)"].
 */
export function findInvalidPages(spec, total) {
  if (isAllPages(spec) || isBlank(spec)) return [];
  const parts = specificationParts(spec);
  if (parts.length === 0) return [EMPTY_SPECIFICATION];
  const count = pageCount(total);
  return parts.filter((part) => {
    const pages = readPart(part);
    return pages === null || pages.first < 1 || pages.last > count;
  });
}

/**
 * The sorted, duplicate-free 0-based indices of the pages a specification
 * selects in a document of `total` pages. "all" (any case, trimmed) and an
 * empty specification select every page; numbers outside 1 to `total` are
 * dropped and ranges cut to that span, so a huge range costs no more than
 * the document; parts that are not numbers select nothing.
 */
export function parsePageRangeIndices(spec, total) {
  if (isAllPages(spec) || isBlank(spec)) return everyPage(total);
  const count = pageCount(total);
  const selected = new Uint8Array(count);
  for (const part of specificationParts(spec)) {
    const pages = readPart(part);
    if (pages === null) continue;
    const first = Math.max(1, pages.first);
    const last = Math.min(count, pages.last);
    for (let page = first; page <= last; page += 1) selected[page - 1] = 1;
  }
  const indices = [];
  for (let index = 0; index < count; index += 1) if (selected[index]) indices.push(index);
  return indices;
}

/** As `parsePageRangeIndices`, an absent or blank specification meaning every page. */
export function resolvePageSpecIndices(spec, total) {
  return isBlank(spec) ? everyPage(total) : parsePageRangeIndices(spec, total);
}
