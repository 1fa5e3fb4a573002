// What the page benchmarks share: Debian's Chromium started with the page
// tests' flags, the run of a bench against the staged page, the page's
// memory sampled over CDP, the median of a list, and the small-input switch
// (QUILLSPAN_BENCH_SMALL=1) that scripts/run-benches.sh sets so each bench
// runs once on small inputs. Also a page of a bench's own (the library
// alone) served beside the staged page.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "@playwright/test";
import stageWhenStale from "../tests/page/support/global-setup.mjs";
import { startStaticServer } from "../tests/page/support/static-server.mjs";

/** True when the benches run on small inputs, once. */
export const SMALL = process.env.QUILLSPAN_BENCH_SMALL === "1";

const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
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

/**
 * Runs a page bench: stages build/public when it is stale, serves it as the
 * page tests do, starts Chromium and a scratch folder named after `name`,
 * and hands them to `body` as `{ browser, origin, scratch }`. All three are
 * closed whatever happens; a failure is printed and the process exits 1.
 */
export function runPageBench(name, body) {
  const run = async () => {
    stageWhenStale();
    const scratch = mkdtempSync(join(tmpdir(), `quillspan-bench-${name}-`));
    const server = await startStaticServer();
    const browser = await launchChromium();
    try {
      await body({ browser, origin: server.origin, scratch });
    } finally {
      await browser.close();
      await server.close();
      rmSync(scratch, { recursive: true, force: true });
    }
  };
  run().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

/** The page's JavaScript heap plus its array-buffer backing stores, in bytes. */
export async function heapBytes(cdp) {
  const usage = await cdp.send("Runtime.getHeapUsage");
  return usage.usedSize + (usage.backingStorageSize ?? 0);
}

/** Samples `heapBytes` every `sampleMs` until `done` settles; answers the highest sample. */
export async function peakWhile(cdp, done, sampleMs) {
  let peak = 0;
  let running = true;
  done.finally(() => {
    running = false;
  });
  while (running) {
    peak = Math.max(peak, await heapBytes(cdp));
    await new Promise((resolve) => setTimeout(resolve, sampleMs));
  }
  return Math.max(peak, await heapBytes(cdp));
}

/**
 * A new editor page at `origin` with the PDF at `path` open and the text
 * layers of all its `pages` ready.
 */
export async function openInEditor(browser, origin, path, pages, { timeoutMs = 300_000 } = {}) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(
    () =>
      Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons) &&
      typeof window.__QUILLSPAN_TEST__?.loadPdf === "function",
  );
  await page.setInputFiles("#file-input", path);
  await page.waitForFunction(
    (count) =>
      document.querySelectorAll('#pdf-container .page .textLayer[data-ready="true"]').length === count &&
      !window.__marramPagesLoading,
    pages,
    { timeout: timeoutMs, polling: 500 },
  );
  return page;
}

/**
 * Runs `call(arg)` in a new page that serves `html` at `path` of `origin`,
 * once the page has set `window.benchReady` and had `warmMs` to start its
 * worker; answers what `call` answered. The page is closed after.
 */
export async function inBarePage(browser, origin, { path, html, warmMs }, call, arg) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  try {
    await page.route(`${origin}${path}`, (route) => route.fulfill({ contentType: "text/html", body: html }));
    await page.goto(`${origin}${path}`);
    await page.waitForFunction(() => window.benchReady === true);
    await page.waitForTimeout(warmMs);
    return await page.evaluate(call, arg);
  } finally {
    await page.close();
  }
}
