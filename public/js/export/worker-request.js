// One request to a shared engine worker. The worker also posts messages
// that belong to nobody's request (engine reports, which its own standing
// handler stores), so each request adds its own listeners, lets `settle`
// decide which answer ends it, and removes both listeners on that answer.

import { WorkerFailure } from "./failure-sentence.js";

/**
 * The text of a worker error event. A script that failed to load gives an
 * event without a message.
 */
export function workerErrorText(event) {
  return event?.message || "Unknown error";
}

/**
 * Posts `message` (transferring `transfer`) to `worker` and resolves with
 * the value of the first answer that `settle(data)` maps to {value};
 * rejects with a `WorkerFailure(text, sentence)` when it maps to {error:
 * text, sentence} (sentence: the engine's refusal, when the answer was
 * marked as one), and with `onWorkerError(event)`'s text on a worker
 * error event. Answers that
 * `settle` maps to null are ignored. There is no time limit.
 * @param {Worker} worker
 * @param {unknown} message
 * @param {{ transfer?: Transferable[], settle: (data: any) => any, onWorkerError: (event: ErrorEvent) => string }} options
 */
export function requestFromWorker(worker, message, { transfer = [], settle, onWorkerError }) {
  return new Promise((resolve, reject) => {
    const finish = (outcome) => {
      worker.removeEventListener("message", onMessage);
      worker.removeEventListener("error", onError);
      if ("error" in outcome) reject(new WorkerFailure(outcome.error, outcome.sentence ?? null));
      else resolve(outcome.value);
    };
    function onMessage(event) {
      const outcome = settle(event.data);
      if (outcome) finish(outcome);
    }
    function onError(event) {
      finish({ error: onWorkerError(event) });
    }
    worker.addEventListener("message", onMessage);
    worker.addEventListener("error", onError);
    try {
      worker.postMessage(message, transfer);
    } catch (error) {
      finish({ error: error?.message ?? String(error) });
    }
  });
}

/** The engine's own sentence of a worker answer marked as a refusal, else null. */
export function refusalSentence(data, text) {
  return data?.refusal === true && typeof text === "string" ? text : null;
}
