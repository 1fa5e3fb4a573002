// The Cancel of the loading overlay for the long operations that hand a
// document to the library (Word, JPG, Print, image extraction) and the
// signal every worker of such an operation listens to. A leaf module: it
// owns the one operation that holds the overlay.

/** The user pressed the overlay's Cancel; the operation ends without a message. */
export class WorkCancelled extends Error {
  constructor() {
    super("Cancelled");
    this.name = "WorkCancelled";
  }
}

/** True when `error` is the user's Cancel. */
export function isWorkCancelled(error) {
  return error?.name === "WorkCancelled";
}

/** Throws WorkCancelled when `signal` has aborted: a step of a cancelled operation goes no further. */
export function throwIfCancelled(signal) {
  if (signal?.aborted) throw new WorkCancelled();
}

/** @type {AbortSignal | null} */
let currentSignal = null;

/**
 * The signal of the operation that holds the overlay now, or null. Workers
 * started by what it calls (the compression worker) end when it aborts.
 */
export function currentWorkSignal() {
  return currentSignal;
}

/**
 * A promise that rejects with WorkCancelled when `signal` aborts (never
 * when it is null), for racing a step that cannot be stopped from inside.
 */
export function whenCancelled(signal) {
  return new Promise((_, reject) => {
    if (!signal) return;
    if (signal.aborted) reject(new WorkCancelled());
    else signal.addEventListener("abort", () => reject(new WorkCancelled()), { once: true });
  });
}

/**
 * Runs `run(signal)` with the overlay's Cancel shown: a click aborts the
 * signal and `run` is abandoned at once (its answer rejects with
 * WorkCancelled), while what listens to the signal ends its workers. The
 * Cancel is hidden again afterwards. Answers what `run` answers.
 * @template T
 * @param {(signal: AbortSignal) => Promise<T>} run
 * @returns {Promise<T>}
 */
export async function withOverlayCancel(run, { document = globalThis.document } = {}) {
  const controller = new AbortController();
  const button = document?.getElementById("loading-cancel");
  const previous = currentSignal;
  currentSignal = controller.signal;
  if (button) {
    button.hidden = false;
    button.onclick = () => controller.abort();
  }
  const cancelled = whenCancelled(controller.signal);
  cancelled.catch(() => {});
  try {
    return await Promise.race([run(controller.signal), cancelled]);
  } finally {
    currentSignal = previous;
    if (button) {
      button.hidden = true;
      button.onclick = null;
    }
  }
}

/** Shows the Cancel again after a step hid the overlay and showed it anew (it hides the Cancel). */
export function showOverlayCancelAgain({ document = globalThis.document } = {}) {
  const button = document?.getElementById("loading-cancel");
  if (button && currentSignal && !currentSignal.aborted) button.hidden = false;
}
