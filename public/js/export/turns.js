// Long loops of the export on the page's thread give the window its turn
// (input, painting) every so often, so the page keeps answering.

/** Most milliseconds of work between two turns of the window. */
export const TURN_MS = 40;

// A turn as a timer task: the window's input and painting come first, and
// its own timers in their order (a task posted through a message channel,
// or a continuation of the scheduler's yield, may run ahead of them).
function nextTask() {
  return new Promise((/** @type {(value?: void) => void} */ resolve) => {
    setTimeout(resolve, 0);
  });
}

/**
 * A function to await in a long loop: it lets the window run once `turnMs`
 * have passed since the last turn, and answers at once otherwise.
 * @param {{turnMs?: number, now?: () => number, yieldNow?: () => Promise<void>}} [options]
 * @returns {() => Promise<void>}
 */
export function createPacer({ turnMs = TURN_MS, now = () => performance.now(), yieldNow = nextTask } = {}) {
  let since = now();
  return async () => {
    if (now() - since < turnMs) return;
    await yieldNow();
    since = now();
  };
}
