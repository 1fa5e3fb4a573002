// The error every engine throws for a refusal or a failure it can name. Its
// message is exactly the sentence the caller shows; where the fault lies
// travels beside it, so no location is ever spliced into the text.

/** Where an engine fault lies: a 1-based page, an object reference ("12 0 R"), a byte offset in a stream. */
export interface PdfEngineErrorLocation {
  pageNumber?: number;
  objectRef?: string;
  offset?: number;
}

export class PdfEngineError extends Error {
  declare readonly pageNumber?: number;
  declare readonly objectRef?: string;
  declare readonly offset?: number;

  /** `sentence` becomes `message` unchanged; the location fields are set only when given. */
  constructor(sentence: string, location: PdfEngineErrorLocation = {}) {
    super(sentence);
    this.name = "PdfEngineError";
    if (location.pageNumber !== undefined) this.pageNumber = location.pageNumber;
    if (location.objectRef !== undefined) this.objectRef = location.objectRef;
    if (location.offset !== undefined) this.offset = location.offset;
  }

  /** The location this error carries (only the fields it has). */
  get location(): PdfEngineErrorLocation {
    const location: PdfEngineErrorLocation = {};
    if (this.pageNumber !== undefined) location.pageNumber = this.pageNumber;
    if (this.objectRef !== undefined) location.objectRef = this.objectRef;
    if (this.offset !== undefined) location.offset = this.offset;
    return location;
  }
}

// What a caller shows when a thrown value has no text at all: an empty
// answer would leave the page waiting on a message it cannot display.
export const UNNAMED_FAILURE_MESSAGE = "The engine stopped without naming the failure.";

/**
 * The text of any thrown value, never empty: an error's message, else its
 * text form (a string thrown as it is), else `UNNAMED_FAILURE_MESSAGE`.
 */
export function describeEngineFailure(error: unknown): string {
  if (error instanceof Error && error.message.trim() !== "") return error.message;
  let text = "";
  try {
    text = error instanceof Error ? "" : String(error ?? "");
  } catch {
    // A value whose conversion throws (a null-prototype object) has no text.
  }
  return text.trim() === "" ? UNNAMED_FAILURE_MESSAGE : text;
}

// Refusals raised outside the engines' own error type whose text is still
// a sentence written for the user (the PDF library's read limit).
const REFUSAL_NAMES = new Set(["PdfEngineError", "ParsedStreamLimitError"]);

/**
 * True when `error` is a refusal whose message is a sentence meant for the
 * user: a `PdfEngineError` (also one from another copy of this module,
 * known by its name). A JavaScript error (TypeError, RangeError...) never is.
 */
export function isEngineRefusal(error: unknown): boolean {
  return error instanceof PdfEngineError || (error instanceof Error && REFUSAL_NAMES.has(error.name));
}
