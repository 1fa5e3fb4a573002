// CSV text of the Variables step: the separator it uses, its logical lines
// (quoted fields may hold line breaks), the fields of a line, and the
// table of headers and rows. A leaf module: no DOM, no window. Values are
// never logged or put in error messages; errors name lines only.

const QUOTE = '"';
const LINE_FEED = "\n";
const CARRIAGE_RETURN = "\r";
const BYTE_ORDER_MARK = "\uFEFF";
const TAB = "\t";
const SEMICOLON = ";";
const COMMA = ",";

/** Longest CSV text parsed, in characters; longer text is refused, not cut. */
export const MAX_CSV_LENGTH = 32 * 1024 * 1024;

/** CSV text that cannot be read as a table; `line` is the 1-based line at fault, or null. */
export class CSVFormatError extends Error {
  constructor(message, line = null) {
    super(message);
    this.name = "CSVFormatError";
    this.line = line;
  }
}

function withoutByteOrderMark(text) {
  const value = String(text ?? "");
  return value.startsWith(BYTE_ORDER_MARK) ? value.slice(1) : value;
}

function countOf(text, character) {
  let count = 0;
  for (const each of text) if (each === character) count += 1;
  return count;
}

/**
 * The separator of a CSV text, judged on its first line (up to the first
 * line feed or carriage return; quotes not considered): a tab when tabs
 * outnumber both commas and semicolons, else ";" when semicolons outnumber
 * commas, else ",".
 */
export function detectDelimiter(text) {
  const value = withoutByteOrderMark(text);
  const end = value.search(/[\r\n]/);
  const firstLine = end === -1 ? value : value.slice(0, end);
  const commas = countOf(firstLine, COMMA);
  const semicolons = countOf(firstLine, SEMICOLON);
  const tabs = countOf(firstLine, TAB);
  if (tabs > commas && tabs > semicolons) return TAB;
  if (semicolons > commas) return SEMICOLON;
  return COMMA;
}

function checkLength(text) {
  if (text.length > MAX_CSV_LENGTH) {
    throw new CSVFormatError(`CSV text is too large (over ${MAX_CSV_LENGTH} characters)`);
  }
}

/**
 * The logical lines of a CSV text, quote characters kept. Outside quotes a
 * line feed, CR LF or a lone CR ends a line; inside quotes they belong to
 * it, and a doubled quote is copied without ending the quoting. A leading
 * byte order mark is dropped and blank lines are skipped; other white
 * space is kept, so a TSV header that starts with a tab keeps its columns.
 * Throws `CSVFormatError` naming the line where a quote opened when the
 * text ends inside quotes, and when the text is longer than MAX_CSV_LENGTH.
 */
export function parseCSVLines(text) {
  const value = withoutByteOrderMark(text);
  checkLength(value);
  const lines = [];
  let start = 0;
  let inQuotes = false;
  let line = 1;
  let quoteLine = 0;
  const finish = (end) => {
    const logical = value.slice(start, end);
    if (logical.trim() !== "") lines.push(logical);
  };
  for (let index = 0; index < value.length; index += 1) {
    const character = value[index];
    if (character === QUOTE) {
      if (inQuotes && value[index + 1] === QUOTE) {
        index += 1;
      } else {
        inQuotes = !inQuotes;
        if (inQuotes) quoteLine = line;
      }
    } else if (character === LINE_FEED || character === CARRIAGE_RETURN) {
      const breakLength = character === CARRIAGE_RETURN && value[index + 1] === LINE_FEED ? 2 : 1;
      if (!inQuotes) {
        finish(index);
        start = index + breakLength;
      }
      index += breakLength - 1;
      line += 1;
    }
  }
  if (inQuotes)
    throw new CSVFormatError(`Unclosed quote: the quoted field opened on line ${quoteLine} never ends`, quoteLine);
  finish(value.length);
  return lines;
}

/**
 * The fields of one logical line. A quote switches quoting on and off
 * wherever it stands and is not part of the value; inside quotes a doubled
 * quote gives one quote; the delimiter outside quotes ends a field. The
 * last field is always taken, so a trailing delimiter gives an empty field.
 */
export function parseCSVLine(line, delimiter = COMMA) {
  const value = String(line ?? "");
  const fields = [];
  let field = "";
  let inQuotes = false;
  for (let index = 0; index < value.length; index += 1) {
    const character = value[index];
    if (character === QUOTE) {
      if (inQuotes && value[index + 1] === QUOTE) {
        field += QUOTE;
        index += 1;
      } else {
        inQuotes = !inQuotes;
      }
    } else if (character === delimiter && !inQuotes) {
      fields.push(field);
      field = "";
    } else {
      field += character;
    }
  }
  fields.push(field);
  return fields;
}

/**
 * The table of a CSV text: {headers, rows}, or null when it has no
 * non-blank line. Headers are the trimmed fields of the first line; each
 * further line is a row mapping every header to its trimmed field (empty
 * when the line is shorter; extra fields ignored; of two equal headers the
 * later column wins). Rows have no prototype, so a column never meets an
 * inherited name. `delimiter` defaults to the detected one. Throws
 * `CSVFormatError` as `parseCSVLines` does.
 */
export function parseCSV(text, delimiter = detectDelimiter(text)) {
  const lines = parseCSVLines(text);
  if (lines.length === 0) return null;
  const headers = parseCSVLine(lines[0], delimiter).map((header) => header.trim());
  const rows = lines.slice(1).map((line) => {
    const fields = parseCSVLine(line, delimiter);
    const row = Object.create(null);
    headers.forEach((header, index) => {
      row[header] = index < fields.length ? fields[index].trim() : "";
    });
    return row;
  });
  return { headers, rows };
}
