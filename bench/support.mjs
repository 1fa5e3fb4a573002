// What the page benchmarks share: Debian's Chromium started with the page
// tests' flags, the median of a list, and the small-input switch
// (QUILLSPAN_BENCH_SMALL=1) that scripts/run-benches.sh sets so each bench
// runs once on small inputs.
import { chromium } from "@playwright/test";

/** True when the benches run on small inputs, once. */
export const SMALL = process.env.QUILLSPAN_BENCH_SMALL === "1";

const CHROMIUM_ARGS = [
  "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--no-first-run",
];

/** Debian's Chromium, headless. */
export function launchChromium() {
  return chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS });
}

/** The median of `values` (the mean of the middle two for an even count). */
export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
