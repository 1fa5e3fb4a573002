// Time limits of the page and desktop tests, stretched on a slow or busy machine.
// The limits are written for an idle 8-core machine; a test that waits for
// the program should fail because the program is wrong, not because the
// machine has two cores or is running a build beside the tests.
import { availableParallelism, loadavg } from "node:os";

const REFERENCE_CORES = 8;
// Beyond twice the reference time a wait hides a slow program rather than
// a busy machine: the scheduler keeps the machine within its processors.
const MAX_SCALE = 2;

/**
 * How much longer than on the reference machine waits may take: at least 1,
 * more with fewer cores and with more runnable processes than cores (the
 * one-minute load average), at most 2. QUILLSPAN_TEST_TIME_SCALE, when set
 * to a number, is used instead. Read on each call, so a limit follows the load of the
 * moment it is set.
 */
export function timeScale() {
  const fixed = Number(process.env.QUILLSPAN_TEST_TIME_SCALE);
  if (Number.isFinite(fixed) && fixed > 0) return fixed;
  const cores = availableParallelism();
  const busy = loadavg()[0] / cores;
  return Math.min(MAX_SCALE, Math.max(1, REFERENCE_CORES / cores, busy));
}

/** `ms` stretched by timeScale(), rounded to whole milliseconds. */
export function scaled(ms) {
  return Math.round(ms * timeScale());
}
