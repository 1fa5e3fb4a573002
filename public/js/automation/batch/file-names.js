// Output file names of a run: the file-name pattern filled from a row, the
// names made unique within one archive, and the limits of a ZIP archive
// without ZIP64. Pure: no DOM, no window.

// Characters no file system takes in a name: \ / : * ? " < > | and C0 controls.
// eslint-disable-next-line no-control-regex
const UNSAFE_IN_NAME = /[\\/:*?"<>|\u0000-\u001f]/g;
const REFERENCE = /\{\{([A-Za-z0-9_]+)\}\}/g;
const LEADING_DOTS_AND_BLANKS = /^[.\s]+/;
const DASH_RUNS = /[_-]{2,}/g;
const EDGE_DASHES = /^[_-]+|[_-]+$/g;
const PDF_EXTENSION = /\.pdf$/i;

/** Most characters (code points) a row value gives a file name. */
export const MAX_VALUE_CODE_POINTS = 50;
/** Most entries of one archive: a ZIP without ZIP64 counts them in 16 bits. */
export const MAX_ZIP_ENTRIES = 65_535;
/** Most bytes of one archive's contents: a ZIP without ZIP64 addresses 32 bits. */
export const MAX_ZIP_BYTES = 2 ** 32 - 1;

const cutCodePoints = (text, count) => Array.from(text).slice(0, count).join("");

function rowValue(row, name) {
  return row && Object.hasOwn(row, name) ? String(row[name] ?? "") : "";
}

/**
 * The file name of one output: `template` with "{{row}}" (rowIndex + 1,
 * or nothing without the row token) and "{{column}}" references filled from
 * `row` (a value made safe and cut to 50 code points; a column without a
 * value gives nothing, and without a row the reference stays), unsafe
 * characters replaced by "_", leading dots and blanks stripped, "output"
 * for an empty name; without the row token runs of "_" and "-" become one
 * "_" and go at both ends; ".pdf" appended unless present in any case.
 */
export function generateFilename(template, row, rowIndex, { useRowToken = true } = {}) {
  const hasRow = row !== null && row !== undefined;
  let name = String(template ?? "").replace(REFERENCE, (reference, column) => {
    if (column === "row") return useRowToken ? String(rowIndex + 1) : "";
    const value = rowValue(row, column);
    if (value !== "") return cutCodePoints(value.replace(UNSAFE_IN_NAME, "_"), MAX_VALUE_CODE_POINTS);
    return hasRow ? "" : reference;
  });
  name = name.replace(UNSAFE_IN_NAME, "_").replace(LEADING_DOTS_AND_BLANKS, "");
  if (name === "") name = "output";
  if (!useRowToken) {
    name = name.replace(DASH_RUNS, "_").replace(EDGE_DASHES, "");
    if (name === "") name = "output";
  }
  return PDF_EXTENSION.test(name) ? name : `${name}.pdf`;
}

/** `name` without one trailing ".pdf" in any case. */
export function stripPdfExtension(name) {
  return String(name ?? "").replace(PDF_EXTENSION, "");
}

/**
 * Names unique within one archive, compared without case: a name already
 * taken becomes "<base>_<k>.pdf" with the smallest k from 2 that is free.
 */
export function createNameRegistry() {
  const taken = new Set();
  return {
    claim(name) {
      let chosen = name;
      if (taken.has(chosen.toLowerCase())) {
        const base = stripPdfExtension(name);
        let k = 2;
        while (taken.has(`${base}_${k}.pdf`.toLowerCase())) k += 1;
        chosen = `${base}_${k}.pdf`;
      }
      taken.add(chosen.toLowerCase());
      return chosen;
    },
  };
}

/**
 * Throws before packing when an archive of `entryCount` entries holding
 * `byteCount` bytes cannot be written without ZIP64.
 */
export function assertZipFits(entryCount, byteCount) {
  if (entryCount > MAX_ZIP_ENTRIES) {
    throw new Error(`The archive would hold ${entryCount} files; at most ${MAX_ZIP_ENTRIES} fit in one ZIP file.`);
  }
  if (byteCount > MAX_ZIP_BYTES) {
    throw new Error("The archive would hold more than 4 GiB; that does not fit in one ZIP file.");
  }
}
