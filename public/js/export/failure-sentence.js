// The one path by which a failure's own sentence reaches the user. A
// failure is "ours" when its text was written for the user: an export
// refusal, or an engine's refusal that its worker marked as one (a
// damaged structure it names, a content it cannot change with certainty).
// Any other failure (a JavaScript error, a library's internal text) may
// carry document details or mean nothing to the user, and is only logged.

import { ExportRefusal } from "./engine-seams.js";
import { showToast } from "../wiring/classic-globals.js";

/**
 * A worker's failure: `message` is the text the caller logs (with the
 * worker's name before it), `sentence` the engine's own sentence when the
 * worker marked the failure as a refusal, else null.
 */
export class WorkerFailure extends Error {
  constructor(message, sentence = null) {
    super(message);
    this.name = "WorkerFailure";
    this.sentence = sentence;
  }
}

// Refusals the engines' code raises on the page itself (the repair of a
// damaged page tree after a load, pdf-lib's read limit).
const ENGINE_REFUSALS = new Set(["PdfEngineError", "ParsedStreamLimitError"]);

/** The sentence of `error` meant for the user, or null when it is not one of ours. */
export function failureSentence(error) {
  if (error instanceof ExportRefusal || ENGINE_REFUSALS.has(error?.name)) return error.message;
  if (typeof error?.sentence === "string" && error.sentence.trim() !== "") return error.sentence;
  return null;
}

/**
 * Shows the sentence of `error` in an error notification titled `title`
 * when it is one of ours; answers whether it did. The caller's own alert
 * (the export's "Failed to generate PDF. Please try again.") stays as it
 * is: the notification stands beside it.
 * @param {unknown} error
 * @param {{ title: string, root?: unknown }} options
 */
export function notifyFailureSentence(error, { title }) {
  const sentence = failureSentence(error);
  if (!sentence) return false;
  showToast(sentence, "error", { title });
  return true;
}
