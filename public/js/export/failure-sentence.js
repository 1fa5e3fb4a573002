// The failure of an engine worker, which carries the engine's own sentence
// when the worker marked it as a refusal; the sentence reaches the user
// through the user's words (wiring/user-words.js), re-exported here for
// the export's modules.

export { failureSentence, inUserWords, isDamagedFileError, messageForUser } from "../wiring/user-words.js";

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
