// Times in tests are judged against a baseline measured in the same run on
// the same machine, never against a fixed number of milliseconds: a busy
// machine slows both alike.

/** The median wall time (ms) of `rounds` calls of `work`. */
export function medianMs(work, rounds = 9) {
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    const started = performance.now();
    work();
    times.push(performance.now() - started);
  }
  times.sort((left, right) => left - right);
  return times[Math.floor(rounds / 2)];
}

/**
 * Asserts that `work` takes at most `factor` times as long as `baseline`
 * (medians of the same number of rounds, interleaved so that a pause of
 * the machine falls on both). Timer steps below a microsecond count as one.
 */
export function assertWithinBaseline(assert, work, baseline, { factor = 20, rounds = 9, label = "" } = {}) {
  work();
  baseline();
  const base = [];
  const measured = [];
  for (let round = 0; round < rounds; round += 1) {
    base.push(medianMs(baseline, 1));
    measured.push(medianMs(work, 1));
  }
  const median = (times) => times.sort((left, right) => left - right)[Math.floor(rounds / 2)];
  const floor = 0.001;
  const baseMs = Math.max(median(base), floor);
  const workMs = median(measured);
  assert.ok(
    workMs <= factor * baseMs,
    `${label} took ${workMs} ms, ${factor} times its baseline is ${factor * baseMs} ms`,
  );
}
