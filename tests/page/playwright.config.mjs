// Page tests: Debian's Chromium against build/public/ served on 127.0.0.1
// with the desktop host's Content-Security-Policy.
import { availableParallelism } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "@playwright/test";
import { timeScale } from "../support/timing.mjs";

// Reporter paths resolve against this folder; results go to the repository's build/.
const repoRoot = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

// An assertion's wait, stretched on a slow or busy machine. Test limits
// (this default and the specs' own) are stretched by the fixtures.
const EXPECT_TIMEOUT_MS = 5_000;

const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

/**
 * Workers: QUILLSPAN_PAGE_WORKERS when set (the test scheduler runs shards
 * of one worker each), otherwise half
 * the processors this process may use, but two at least: a test spends much
 * of its time waiting for the page, so two share two cores well.
 */
function pageWorkers() {
  const fromEnv = Number(process.env.QUILLSPAN_PAGE_WORKERS);
  if (Number.isInteger(fromEnv) && fromEnv > 0) return fromEnv;
  return Math.max(2, Math.floor(availableParallelism() / 2));
}

// The JSON report and the tests' scratch folder: one of each per shard when
// the test scheduler runs shards side by side (Playwright empties its
// output folder as it starts).
const REPORT = process.env.QUILLSPAN_PAGE_REPORT || join(repoRoot, "build/test-results/page.json");
const ARTIFACTS = process.env.QUILLSPAN_PAGE_ARTIFACTS || join(repoRoot, "build/test-results/page-artifacts");

export default defineConfig({
  testDir: ".",
  testMatch: "**/*.spec.mjs",
  globalSetup: "./support/global-setup.mjs",
  outputDir: ARTIFACTS,
  workers: pageWorkers(),
  fullyParallel: true,
  forbidOnly: Boolean(process.env.CI),
  timeout: 30_000,
  // One retry: a drag or a timed wait on a loaded two-core machine can miss
  // once. A test that passes only on its retry is named at the run's end.
  retries: 1,
  expect: { timeout: Math.round(EXPECT_TIMEOUT_MS * timeScale()) },
  reporter: [["list"], ["json", { outputFile: REPORT }]],
  use: {
    browserName: "chromium",
    viewport: { width: 1200, height: 800 },
    launchOptions: { executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS },
    trace: "off",
    // One browser context a worker, reset between tests (other pages
    // closed, storage, cookies, cache, routes, init scripts and emulation
    // cleared, the page sent to about:blank) instead of a new one a test: a
    // new context and its renderer processes cost about 7 s of processor
    // time on this kind of machine, which is slow to hand out fresh memory.
    _optionContextReuseMode: "when-possible",
  },
});
