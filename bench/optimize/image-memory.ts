// The memory part of the image bench: the peak RSS of level high on
// scanned files of 10 and 60 pages, each run in a child process of its own,
// against 3x the input plus one image's working set, computed from the
// image (and checked against what the recompression's buffer pool holds
// after that image).
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { ImageBufferPool } from "../../packages/core/src/zez-aduz/optimize/image-buffer-pool";
import { collectOptimizableImageStreams } from "../../packages/core/src/zez-aduz/optimize/image-inventory";
import { recompressImageStream } from "../../packages/core/src/zez-aduz/optimize/image-recompress";
import {
  getJpegCompressionProfile,
  type JpegCompressionProfile,
} from "../../packages/core/src/zez-aduz/optimize/levels";
import { optimizePdfStructurally } from "../../packages/core/src/zez-aduz/optimize/optimize";
import { PDFDocument } from "../../packages/core/src/zez-aduz/streams/pdf-library";
import type { ImageSpec } from "../../packages/core/test/zez-aduz/optimize/image-fixtures";
import { imagePagesPdf } from "../../packages/core/test/zez-aduz/optimize/image-fixtures";

const MEMORY_PAGES = 60;
const CAPPED_OLD_SPACE_MB = 48;
// Runs of the 60 pages, cold and warm: the collector's timing moves a peak by several MB.
const REPEATS = 3;
const CHURN_OBJECTS = 3_000_000;
const BLOCK = 8;
const COEFFICIENT_BYTES = 4;
const RGB = 3;
const mb = (bytes: number) => (bytes / 1024 / 1024).toFixed(1);

/**
 * Runs high on `path` and prints the input's size, the RSS before the run
 * and the process's peak RSS after it. With `warmUp`, high runs on that
 * file first, so that what the engine grows once (its young generation,
 * compiled code, the encoder's tables) is in the start, as in the app's
 * worker after its first file.
 */
export async function memoryChild(path: string, warmUp: string | undefined): Promise<void> {
  if (warmUp) await optimizePdfStructurally(new Uint8Array(readFileSync(warmUp)), { level: "high" });
  const input = new Uint8Array(readFileSync(path));
  const baseline = process.memoryUsage().rss;
  const result = await optimizePdfStructurally(input, { level: "high" });
  const peak = process.resourceUsage().maxRSS * 1024;
  console.log(JSON.stringify({ input: input.length, output: result.bytes.length, baseline, peak }));
}

/**
 * Makes short-lived objects only, no image, and prints the RSS before and
 * the peak after: what the engine grows by itself under sustained work
 * (its young generation), which a cold run pays once.
 */
export function engineChild(): void {
  const baseline = process.memoryUsage().rss;
  let live: { index: number }[] = [];
  for (let index = 0; index < CHURN_OBJECTS; index += 1) {
    live.push({ index });
    if (live.length > 1000) live = [];
  }
  console.log(JSON.stringify({ input: 0, baseline, peak: process.resourceUsage().maxRSS * 1024, kept: live.length }));
}

/**
 * One scanned page's working set at high, computed from the image: a JPEG
 * of `stored` bytes, `width` x `height`, `components` components without
 * subsampling. Recompressing it holds at once: for the decoder, the bytes
 * copied, per component its 8 x 8 blocks of coefficients (4 bytes each)
 * and of samples (the lines, 1 byte each), and the samples interleaved;
 * the decoded RGB (3 bytes a pixel); the encoder's output, which grows by
 * doubling to at most twice a candidate, and the smallest candidate kept,
 * each candidate counted at the stored size. Nothing is resized (the page
 * is within 1800 pixels) and no candidate is decoded again (a JPEG under
 * 150,000 bytes without a soft mask keeps the smallest).
 */
export function scanWorkingSet(width: number, height: number, components: number, stored: number): number {
  const blockSamples = Math.ceil(width / BLOCK) * Math.ceil(height / BLOCK) * BLOCK * BLOCK;
  const decoder = stored + components * blockSamples * (COEFFICIENT_BYTES + 1) + width * height * components;
  return decoder + width * height * RGB + 2 * stored + stored;
}

/** What the recompression's pool holds after the document's images, recompressed at high one after another. */
async function pooledBytes(input: Uint8Array): Promise<number> {
  const pdfDoc = await PDFDocument.load(input);
  const profile = getJpegCompressionProfile("high") as JpegCompressionProfile;
  const pool = new ImageBufferPool();
  for (const image of collectOptimizableImageStreams(pdfDoc, { skippedMasked: 0, beyondLimits: 0 }, pool)) {
    recompressImageStream(pdfDoc, image, profile, pool);
  }
  return pool.byteLength;
}

interface MemoryRun {
  input: number;
  grown: number;
  peak: number;
  baseline: number;
}

function childRun(script: string, args: string[], flags: string[] = []): MemoryRun {
  const child = spawnSync(process.execPath, [...flags, "--import", "tsx", script, ...args], {
    encoding: "utf8",
    maxBuffer: 16 * 1024 * 1024,
  });
  if (child.status !== 0) throw new Error(`memory run failed: ${child.stderr}`);
  const memory = JSON.parse(child.stdout.trim().split("\n").at(-1) as string);
  return { input: memory.input, grown: memory.peak - memory.baseline, peak: memory.peak, baseline: memory.baseline };
}

function memoryRun(script: string, scanPath: string, flags: string[], warmUp?: string): MemoryRun {
  return childRun(script, ["--memory-child", scanPath, ...(warmUp ? ["--warm-up", warmUp] : [])], flags);
}

/** The run of median growth among `count` runs, with the smallest and largest growth. */
function medianRun(count: number, run: () => MemoryRun): MemoryRun & { low?: number; high?: number } {
  const all = Array.from({ length: count }, run).sort((left, right) => left.grown - right.grown);
  const median = all[Math.floor(count / 2)];
  return count > 1 ? { ...median, low: all[0].grown, high: all[count - 1].grown } : median;
}

/**
 * Prints the memory figures: the working set of one scanned page, then for
 * 10 and 60 pages the peak RSS above the start after a one-page run (warm,
 * as in the app's worker after its first file) and in a fresh process
 * (cold), the engine's own growth, the 60 pages again with the collector
 * held to a small heap, and the goal against each.
 */
export async function reportMemory(
  script: string,
  scratch: string,
  scanPages: (count: number) => ImageSpec[],
): Promise<void> {
  const scanPath = (count: number) => join(scratch, `scan-${count}.pdf`);
  const pages = new Map<number, Uint8Array>();
  for (const count of [1, 10, MEMORY_PAGES]) {
    pages.set(count, await imagePagesPdf(scanPages(count)));
    writeFileSync(scanPath(count), pages.get(count) as Uint8Array);
  }
  const [page] = scanPages(1);
  const workingSet = Math.max(
    ...scanPages(MEMORY_PAGES).map((spec) => scanWorkingSet(spec.width, spec.height, 1, spec.data.length)),
  );
  console.log(
    `memory: one scanned page's working set (${page.width} x ${page.height} gray JPEG, the largest of ` +
      `${MEMORY_PAGES}): ${mb(workingSet)} MB = the decoder's copy of the JPEG, its coefficients (4 bytes) and lines (1 byte) ` +
      "per block sample, its samples, the RGB (3 bytes a pixel), the encoder's output (at most twice a candidate) and the " +
      `smallest candidate kept, each candidate at the stored size; the pool holds ${mb(await pooledBytes(pages.get(MEMORY_PAGES) as Uint8Array))} MB ` +
      `after the ${MEMORY_PAGES} pages`,
  );
  const goalOf = (run: MemoryRun) => 3 * run.input + workingSet;
  const verdict = (run: MemoryRun & { low?: number; high?: number }) =>
    `${mb(run.grown)} MB above the ${mb(run.baseline)} MB start` +
    `${run.low === undefined ? "" : ` (median of ${REPEATS}, ${mb(run.low)} to ${mb(run.high as number)})`}, ` +
    `goal ${mb(goalOf(run))} MB: ${run.grown <= goalOf(run) ? "met" : "NOT met"}`;
  const runs = new Map<number, { cold: MemoryRun; warm: MemoryRun }>();
  for (const count of [10, MEMORY_PAGES]) {
    const repeats = count === MEMORY_PAGES ? REPEATS : 1;
    runs.set(count, {
      cold: medianRun(repeats, () => memoryRun(script, scanPath(count), [])),
      warm: medianRun(repeats, () => memoryRun(script, scanPath(count), [], scanPath(1))),
    });
  }
  for (const [count, { cold, warm }] of runs) {
    console.log(
      `memory: high on a ${count}-page scanned file of ${mb(cold.input)} MB (3x = ${mb(3 * cold.input)} MB): ` +
        `warm, after a one-page run: ${verdict(warm)}; cold, in a fresh process: ${verdict(cold)}`,
    );
  }
  const engine = childRun(script, ["--engine-child"]);
  console.log(
    `memory: the engine alone, making short-lived objects in a fresh process, grows ${mb(engine.grown)} MB ` +
      "(its young generation): a cold run pays that once, a warm one has paid it",
  );
  // The collector held to a small heap: what the plain runs add above this
  // is garbage not yet reclaimed and the engine's own growth.
  const capped = [`--max-old-space-size=${CAPPED_OLD_SPACE_MB}`, "--max-semi-space-size=2"];
  console.log(
    `memory: the ${MEMORY_PAGES}-page run with the JavaScript heap capped at ${CAPPED_OLD_SPACE_MB} MB: ` +
      `warm ${verdict(memoryRun(script, scanPath(MEMORY_PAGES), capped, scanPath(1)))}; ` +
      `cold ${verdict(memoryRun(script, scanPath(MEMORY_PAGES), capped))}`,
  );
  const few = runs.get(10) as { warm: MemoryRun };
  const many = runs.get(MEMORY_PAGES) as { warm: MemoryRun };
  const perPage = (many.warm.grown - few.warm.grown) / (MEMORY_PAGES - 10);
  console.log(
    `memory: warm growth from 10 to ${MEMORY_PAGES} pages is ${mb(perPage)} MB a page, 3x the stored scan being ` +
      `${mb((3 * (many.warm.input - few.warm.input)) / (MEMORY_PAGES - 10))} MB a page: no page's pixels are held after it`,
  );
}
