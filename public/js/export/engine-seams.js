// The refusals of the engines this build does not carry, and the error type
// whose message is meant for the user. Which engines the build carries is
// the page's one switch, `ENGINE_AVAILABILITY`, kept with the engine workers.

import { ENGINE_AVAILABILITY } from "../render/engine-workers.js";

export { ENGINE_AVAILABILITY };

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
