// The user's words for a failure. A failure is "ours" when its text was
// written for the user: an export refusal, or an engine's refusal (raised
// on the page, or marked as one by its worker: `sentence`). Any other
// failure (a JavaScript error, a library's internal text) may carry
// document details or mean nothing to the user: the caller logs it and
// shows its own sentence. Imports nothing, so every folder may use it.

// Refusals whose message was written for the user: the export's own, and
// those the engines' code raises on the page itself (the repair of a
// damaged page tree after a load, pdf-lib's read limit).
const REFUSALS = new Set(["ExportRefusal", "PdfEngineError", "ParsedStreamLimitError"]);

// What an engine's sentence says about its own parts, put in the user's
// words: the engines' name, the index of a content operation, an object
// number or a parser position mean nothing to the user (the console keeps
// the whole text).
/** @type {ReadonlyArray<[RegExp, string]>} */
const USER_WORDS = [
  [/zez-aduz (?:rectangle )?redaction/gu, "redaction"],
  [/zez-aduz text rewrite/gu, "text editing"],
  [/text zez-aduz can rewrite/gu, "text the editor can rewrite"],
  [/zez-aduz optimize/gu, "compression"],
  [/(?:by |for |with |in )?zez-aduz/gu, ""],
  [/ *\((?:line|offset|object|op(?:eration|erator)?)\b[^)]*\)/giu, ""],
  [/ (?:near|at) (?:show )?op(?:eration|erator)? #?\d+/giu, ""],
  [/ *\b\d+ \d+ R\b/gu, ""],
];

// `text` with the engines' internal details left out (see USER_WORDS),
// its first letter upper case where the engines' name began it.
function withoutInternals(text) {
  const plain = USER_WORDS.reduce((result, [pattern, words]) => result.replace(pattern, words), String(text))
    .replace(/\s{2,}/gu, " ")
    .replace(/\s+([.,;:])/gu, "$1")
    .trim();
  return /^\s*zez-aduz/u.test(String(text)) ? plain.charAt(0).toUpperCase() + plain.slice(1) : plain;
}

/** `text` without the engines' internal details (see USER_WORDS), as a sentence ending in a full stop. */
export function inUserWords(text) {
  const plain = withoutInternals(text);
  return /[.!?]$/u.test(plain) || plain === "" ? plain : `${plain}.`;
}

// Texts of the libraries that read a document and find it damaged: pdf-lib's
// parser (with its line, column and offset) and pdf.js's format errors.
const DAMAGED_FILE_TEXT =
  /Failed to parse|line:\d+ col:\d+|offset=\d+|Invalid PDF structure|Invalid object ref|Expected instance of|Invalid XRef|Bad (?:XRef|FCHECK)|circular reference|Invalid root reference|Unexpected end/iu;
const DAMAGED_FILE_ERRORS = new Set(["InvalidPDFException", "FormatError", "UnknownErrorException"]);

/** Whether `error` is a library's finding that the document's bytes are damaged. */
export function isDamagedFileError(error) {
  return DAMAGED_FILE_ERRORS.has(error?.name) || DAMAGED_FILE_TEXT.test(String(error?.message ?? error ?? ""));
}

/** The sentence of `error` meant for the user, or null when it is not one of ours. */
export function failureSentence(error) {
  if (REFUSALS.has(error?.name)) return inUserWords(error.message);
  if (typeof error?.sentence === "string" && error.sentence.trim() !== "") return inUserWords(error.sentence);
  return null;
}

// A fault of the program rather than of the file: no detail for the user.
const PROGRAM_ERRORS = new Set(["TypeError", "RangeError", "ReferenceError", "SyntaxError", "InternalError"]);
const PROGRAM_TEXT = /is not a function|Cannot read propert|is not defined|is not iterable|call stack/u;
const UNEXPECTED_FAILURE = "an unexpected error stopped it (the details are in the console). Please try again.";

/** What a caller says when a library found the open document damaged. */
export const DAMAGED_DOCUMENT = "the document is damaged or incomplete in a way this step cannot read.";

/**
 * The text shown after a caller's own lead ("Error adding PDFs: ", ...) for
 * `error`: its sentence when it is one of ours, `damaged` when a library
 * found the document damaged, the error's own message when it carries no
 * library or program detail, else `unknown`.
 * @param {unknown} error
 * @param {{ damaged: string, unknown?: string }} texts
 */
export function messageForUser(error, { damaged, unknown = UNEXPECTED_FAILURE }) {
  const sentence = failureSentence(error);
  if (sentence) return sentence;
  if (isDamagedFileError(error)) return damaged;
  const message = String(/** @type {any} */ (error)?.message ?? error ?? "");
  if (message === "" || PROGRAM_ERRORS.has(/** @type {any} */ (error)?.name) || PROGRAM_TEXT.test(message))
    return unknown;
  return withoutInternals(message);
}
