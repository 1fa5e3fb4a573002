// Which engines this build carries. The export asks here before it hands
// work to an engine worker: a removal the user asked for (edited text,
// queued personal data, a redaction box) must never be dropped, so while
// its engine is missing the export fails with the reason below. The
// compression levels of the download menu are offered only with the
// optimizer.

export const ENGINE_AVAILABILITY = Object.freeze({
  /** The text-rewrite worker and the edited-span list it needs. */
  textRewrite: false,
  /** The redaction worker. */
  rectRedact: false,
  /** The compression worker. */
  optimize: false,
});

export const MISSING_ENGINE_MESSAGES = Object.freeze({
  textRewrite:
    "Edited text and queued personal-data removals cannot be applied yet: the text-rewrite engine is not part of this version.",
  rectRedact: "Redaction boxes cannot be applied yet: the redaction engine is not part of this version.",
  optimize: "Compression is not available yet: the optimizer is not part of this version.",
});

/**
 * An export failure whose message is meant for the user (a missing engine,
 * a document the export cannot rebuild, an element it cannot place). Other
 * failures may carry document details and are only logged.
 */
export class ExportRefusal extends Error {
  constructor(message) {
    super(message);
    this.name = "ExportRefusal";
  }
}

/** Throws the refusal of a missing engine `key` unless this build carries it. */
export function requireEngine(key, availability = ENGINE_AVAILABILITY) {
  if (!availability[key]) throw new ExportRefusal(MISSING_ENGINE_MESSAGES[key]);
}
