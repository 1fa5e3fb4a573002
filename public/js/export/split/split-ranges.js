// What a split produces before any PDF is touched: the page ranges typed
import { getOriginalPDFFilename } from "../../state/document-name.js";
// into the dialog, their problems as the user reads them, the parts' names
// and the archive's name. Pure; imports nothing.

/** The split types, as the dialog's choices carry them in `data-option`. */
export const SPLIT_TYPES = Object.freeze(["single", "range", "interval"]);

/** The interval used when the dialog's field holds no whole number of at least 1. */
export const DEFAULT_SPLIT_INTERVAL = 2;

const RANGE_PART = /^(\d+)(?:\s*-\s*(\d+))?$/;
const PDF_SUFFIX = /\.pdf$/i;
// Characters that would make a ZIP entry more than one file-name component
// (or a name some systems cannot hold).
// eslint-disable-next-line no-control-regex
const UNSAFE_NAME_CHARACTERS = /[/\\\u0000-\u001f\u007f]/g;

/**
 * Parses a page-range text ("1-3, 5") against a document of `totalPages`
 * pages. Answers {ranges: [{start, end}] (1-based, inclusive, in the order
 * typed, overlaps and repeats kept), invalid: [the rejected parts as typed]}.
 * A part is a whole number or two joined by a hyphen (blanks around it
 * allowed) with 1 ≤ start ≤ end ≤ totalPages.
 */
export function parseSplitRangeSpec(rangeStr, totalPages) {
  const ranges = [];
  const invalid = [];
  for (const part of String(rangeStr ?? "")
    .split(",")
    .map((text) => text.trim())
    .filter(Boolean)) {
    const match = RANGE_PART.exec(part);
    const start = match ? Number(match[1]) : NaN;
    const end = match ? Number(match[2] ?? match[1]) : NaN;
    if (match && start >= 1 && start <= end && end <= totalPages) ranges.push({ start, end });
    else invalid.push(part);
  }
  return { ranges, invalid };
}

function pageWord(totalPages) {
  return `${totalPages} ${totalPages === 1 ? "page" : "pages"}`;
}

/** The message for what is wrong with `parsed` (from `parseSplitRangeSpec`), or "" when nothing is. */
export function describeSplitRangeProblem(parsed, totalPages) {
  const invalid = parsed?.invalid ?? [];
  if (invalid.length > 0) {
    return `Invalid page range: ${invalid.join(", ")}. This document has ${pageWord(totalPages)}; use ranges like 1-3, 5.`;
  }
  if ((parsed?.ranges ?? []).length === 0) {
    return `Enter the pages to split, e.g. 1-3, 5 (this document has ${pageWord(totalPages)}).`;
  }
  return "";
}

/** "7" for a single page, "1-3" for a run. */
export function formatSplitRangeLabel(start, end) {
  return start === end ? String(start) : `${start}-${end}`;
}

/** `filename` without a final ".pdf" (any case), or "document" when no name is known. */
export function splitBaseName(filename) {
  const name = typeof filename === "string" ? filename : "";
  return name === "" ? "document" : name.replace(PDF_SUFFIX, "");
}

/** base + "_p" + label + ".pdf"; the base comes from the opened file's name. */
export function getDefaultSplitFilename(label, filename = getOriginalPDFFilename()) {
  return `${splitBaseName(filename)}_p${label}.pdf`;
}

/** The archive of several parts: base + "_split.zip". */
export function splitArchiveName(filename = getOriginalPDFFilename()) {
  return `${splitBaseName(filename)}_split.zip`;
}

/**
 * A part's name from `pattern`: every "{{page}}" becomes the first page
 * number, every "{{range}}" the range label; ".pdf" is appended unless the
 * result ends in it (any case).
 */
export function applySplitNamePattern(pattern, firstPage, label) {
  const name = String(pattern).replaceAll("{{page}}", String(firstPage)).replaceAll("{{range}}", label);
  return PDF_SUFFIX.test(name) ? name : `${name}.pdf`;
}

/** The interval the dialog's field means: a whole number ≥ 1, else the default of 2. */
export function parseSplitInterval(value) {
  const interval = Number.parseInt(String(value ?? ""), 10);
  return Number.isInteger(interval) && interval >= 1 ? interval : DEFAULT_SPLIT_INTERVAL;
}

function run(start, end, pattern) {
  const label = formatSplitRangeLabel(start, end);
  const pages = Array.from({ length: end - start + 1 }, (_, index) => start - 1 + index);
  return { name: applySplitNamePattern(pattern, start, label), pages, label };
}

/**
 * The splits of a `total`-page document: [{name, pages (0-based), label}].
 * "single": one per page; "range": one per valid range of `rangeStr`;
 * "interval": runs of `interval` pages from the first, the last shorter.
 * Throws for an unknown type and for an interval that is not a whole
 * number of at least 1.
 * @param {string} splitType
 * @param {number} total
 * @param {{rangeStr?: string, interval?: number, pattern?: string}} [options]
 */
export function buildSplits(splitType, total, { rangeStr = "", interval = DEFAULT_SPLIT_INTERVAL, pattern } = {}) {
  if (!SPLIT_TYPES.includes(splitType)) throw new Error(`Unknown split type "${splitType}"`);
  const namePattern = pattern ?? getDefaultSplitFilename("{{range}}");
  if (splitType === "single")
    return Array.from({ length: total }, (_, index) => run(index + 1, index + 1, namePattern));
  if (splitType === "range") {
    return parseSplitRangeSpec(rangeStr, total).ranges.map(({ start, end }) => run(start, end, namePattern));
  }
  if (!Number.isInteger(interval) || interval < 1)
    throw new Error("The split interval must be a whole number of at least 1");
  const splits = [];
  for (let start = 1; start <= total; start += interval)
    splits.push(run(start, Math.min(total, start + interval - 1), namePattern));
  return splits;
}

/** `name` as one file-name component: path separators and control characters become "_". */
export function safeEntryName(name) {
  const safe = String(name).replace(UNSAFE_NAME_CHARACTERS, "_");
  return safe === "" || safe === "." || safe === ".." ? "_" : safe;
}

/**
 * The archive's entry names for `names`, in order: each one file-name
 * component, and a repeated name made unique with " (2)", " (3)"... before
 * its ".pdf" (any case) so that no part replaces another.
 */
export function uniqueEntryNames(names) {
  const taken = new Set();
  return names.map((name) => {
    const safe = safeEntryName(name);
    const suffix = PDF_SUFFIX.exec(safe)?.[0] ?? "";
    const stem = safe.slice(0, safe.length - suffix.length);
    let candidate = safe;
    for (let copy = 2; taken.has(candidate.toLowerCase()); copy++) candidate = `${stem} (${copy})${suffix}`;
    taken.add(candidate.toLowerCase());
    return candidate;
  });
}
