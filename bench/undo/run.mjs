#!/usr/bin/env node
// Undo snapshots of a document holding 20 pictures of 2 MB each, in
// Debian's Chromium against build/public/ served as the page tests serve
// it. Prints the time of one snapshot (median over the 50 taken) and the
// page's JS heap (after a garbage collection) before the pictures, with
// them, and after 50 snapshots, with what 50 plain copies of the pictures
// would need. With QUILLSPAN_BENCH_SMALL=1 two pictures of 1 MB and five
// snapshots.
//
//   node bench/undo/run.mjs [--images N] [--megabytes N] [--snapshots N]
import { parseArgs } from "node:util";
import stageWhenStale from "../../tests/page/support/global-setup.mjs";
import { startStaticServer } from "../../tests/page/support/static-server.mjs";
import { THREE_PAGES } from "../../tests/page/undo-helpers.mjs";
import { SMALL, launchChromium, median } from "../support.mjs";

const VIEWPORT = { width: 1200, height: 800 };
const MIB = 1024 * 1024;
const LOAD_TIMEOUT_MS = 120_000;

// Runs in the page: `count` picture records whose data URLs hold `bytes`
// characters of random base64 each, spread over the document's pages.
// Repeated text would be stored as a small rope, and the browser's own
// strings (btoa, a file reader) may live outside the JS heap, so each data
// URL is made a plain JS heap string: the heap figures then count them.
function addPictures([count, bytes]) {
  const RANDOM_CHUNK = 65536;
  const randomBase64 = (length) => {
    const raw = new Uint8Array(Math.ceil((length * 3) / 4));
    let binary = "";
    for (let at = 0; at < raw.length; at += RANDOM_CHUNK) {
      const chunk = raw.subarray(at, at + RANDOM_CHUNK);
      crypto.getRandomValues(chunk);
      binary += String.fromCharCode(...chunk);
    }
    return btoa(binary).slice(0, length);
  };
  const pages = [...window.images.keys()];
  for (let n = 0; n < count; n++) {
    const data = JSON.parse(JSON.stringify(`data:image/png;base64,${randomBase64(bytes)}`));
    const key = pages[n % pages.length];
    window.images
      .get(key)
      .push({ id: window.generateId(), x: 10, y: 10, data, format: "png", width: 200, height: 100, rotation: 0 });
  }
}

// Runs in the page: takes `count` snapshots, answering each one's time in ms.
function takeSnapshots(count) {
  const times = [];
  for (let n = 0; n < count; n++) {
    const start = performance.now();
    window.saveUndoState();
    times.push(performance.now() - start);
  }
  return times;
}

async function heapUsed(cdp) {
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  return usedSize;
}

async function main() {
  const { values } = parseArgs({
    options: {
      images: { type: "string", default: SMALL ? "2" : "20" },
      megabytes: { type: "string", default: SMALL ? "1" : "2" },
      snapshots: { type: "string", default: SMALL ? "5" : "50" },
    },
  });
  const images = Number(values.images);
  const bytes = Number(values.megabytes) * MIB;
  const snapshots = Number(values.snapshots);
  stageWhenStale();
  const server = await startStaticServer();
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: VIEWPORT });
    await page.goto(`${server.origin}/index.html`);
    await page.waitForFunction(
      () => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons) && typeof window.saveUndoState === "function",
    );
    await page.setInputFiles("#file-input", THREE_PAGES);
    await page.waitForFunction(
      () => document.querySelectorAll("#pdf-container .page").length === 3 && window.__marramPagesLoading === false,
      null,
      { timeout: LOAD_TIMEOUT_MS },
    );
    // The picture tool is not part of this build, and undo refuses to
    // rebuild records no tool can draw: a plain node stands in for it here.
    await page.evaluate(async () => {
      const { registerElementTool } = await import("/js/elements/node-builders.js");
      registerElementTool("images", {
        buildNode: (record, { pageBox }) => {
          const node = document.createElement("div");
          node.className = "pdf-image";
          node.dataset.elementId = record.id;
          pageBox.append(node);
          return node;
        },
      });
    });
    const cdp = await page.context().newCDPSession(page);
    const empty = await heapUsed(cdp);
    await page.evaluate(addPictures, [images, bytes]);
    const withPictures = await heapUsed(cdp);
    const times = await page.evaluate(takeSnapshots, snapshots);
    const afterSnapshots = await heapUsed(cdp);
    const depth = await page.evaluate(async () => {
      let steps = 0;
      while (await window.__QUILLSPAN_TEST__.undo()) steps += 1;
      return steps;
    });
    // One JSON deep copy of the pictures' map, measured for comparison.
    await page.evaluate(() => {
      window.__jsonCopy = window.deepCloneMap(window.images);
    });
    const jsonCopy = (await heapUsed(cdp)) - afterSnapshots;
    await page.evaluate(() => {
      delete window.__jsonCopy;
    });
    console.log(`undo bench: ${images} pictures of ${values.megabytes} MB each, ${snapshots} snapshots, Chromium`);
    console.log(
      `  one snapshot (median):          ${median(times).toFixed(2)} ms  (slowest ${Math.max(...times).toFixed(2)} ms)`,
    );
    console.log(`  page JS heap, document open:    ${(empty / MIB).toFixed(1)} MiB`);
    console.log(`  page JS heap, with pictures:    ${(withPictures / MIB).toFixed(1)} MiB`);
    console.log(
      `  page JS heap, after snapshots:  ${(afterSnapshots / MIB).toFixed(1)} MiB  (+${((afterSnapshots - withPictures) / MIB).toFixed(1)} MiB)`,
    );
    console.log(
      `  one JSON copy of the pictures:  +${(jsonCopy / MIB).toFixed(1)} MiB  (x ${snapshots} = ${((jsonCopy * snapshots) / MIB).toFixed(0)} MiB)`,
    );
    console.log(`  undo steps kept:                ${depth}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error.message ?? error);
  process.exit(1);
});
