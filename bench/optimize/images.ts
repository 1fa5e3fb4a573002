#!/usr/bin/env -S node --import tsx
// Image recompression against Ghostscript in the same run: level high
// against `-dPDFSETTINGS=/ebook` and max against `/screen`, on photo
// documents (Flate RGB, DCT RGB, DCT gray scans) built from ImageMagick's
// plasma pictures. For each: output size, the lowest PSNR over the pages
// rendered at 72 dpi (pdftoppm, compare), and the median time (Ghostscript
// from its process start). Then where our time goes (jpeg-js encodes and
// decodes, measured on one candidate, and a profile of one max run on the
// DCT photos), and the peak memory of high on 10-
// and 60-page scanned documents, each measured in a child process
// (image-memory.ts).
//
//   node --import tsx bench/optimize/images.ts [--runs N]
//
// QUILLSPAN_BENCH_SMALL=1 (or --small) runs once on one-page documents and skips the memory run.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import {
  computeTargetDimensions,
  downsampleRgbImage,
} from "../../packages/core/src/zez-aduz/optimize/image-downsample";
import { buildJpegLadder, dimensionLimit, jpegQuality } from "../../packages/core/src/zez-aduz/optimize/image-ladder";
import {
  computeMeanAbsChannelDiffAgainstRgbTarget,
  encodeRgbAsJpeg,
} from "../../packages/core/src/zez-aduz/optimize/jpeg-codec";
import {
  getJpegCompressionProfile,
  type JpegCompressionProfile,
} from "../../packages/core/src/zez-aduz/optimize/levels";
import { optimizePdfStructurally } from "../../packages/core/src/zez-aduz/optimize/optimize";
import { type ImageSpec, imagePagesPdf, plasmaPixels } from "../../packages/core/test/zez-aduz/optimize/image-fixtures";
import { engineChild, memoryChild, reportMemory } from "./image-memory";
import { profileRun } from "./image-profile";

const GOALS = { highToEbook: 2, highPsnr: 40, maxToScreen: 1.5, maxPsnr: 35 };

const { values } = parseArgs({
  options: {
    runs: { type: "string" },
    small: { type: "boolean" },
    "memory-child": { type: "string" },
    "warm-up": { type: "string" },
    "engine-child": { type: "boolean" },
  },
});
const small = values.small === true || process.env.QUILLSPAN_BENCH_SMALL === "1";
const runs = small ? 1 : Number(values.runs ?? 5);
const scratch = mkdtempSync(join(tmpdir(), "quillspan-image-bench-"));

function median(list: number[]): number {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function pageCount(path: string): number {
  return Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [path], { encoding: "utf8" }))?.[1]);
}

/** The lowest PSNR over the pages of two PDFs rendered at 72 dpi. */
function lowestPsnr(before: string, after: string): number {
  let lowest = Number.POSITIVE_INFINITY;
  for (let page = 1; page <= pageCount(before); page += 1) {
    const files = [before, after].map((path, index) => {
      const root = join(scratch, `render-${index}`);
      execFileSync("pdftoppm", ["-r", "72", "-f", String(page), "-l", String(page), "-singlefile", path, root]);
      return `${root}.ppm`;
    });
    const result = spawnSync("compare", ["-metric", "PSNR", files[0], files[1], "null:"], { encoding: "utf8" });
    const text = result.stderr.trim().split(/\s/)[0];
    lowest = Math.min(lowest, text === "inf" ? Number.POSITIVE_INFINITY : Number.parseFloat(text));
  }
  return lowest;
}

interface Measure {
  bytes: number;
  ms: number;
  psnr: number;
}

async function measureOurs(name: string, input: Uint8Array, level: string): Promise<Measure> {
  const times: number[] = [];
  let output: Uint8Array = new Uint8Array(0);
  for (let run = 0; run < runs; run += 1) {
    const started = performance.now();
    output = (await optimizePdfStructurally(input, { level })).bytes;
    times.push(performance.now() - started);
  }
  const path = join(scratch, `${name}-${level}.pdf`);
  writeFileSync(path, output);
  return { bytes: output.length, ms: median(times), psnr: lowestPsnr(join(scratch, name), path) };
}

function measureGhostscript(name: string, preset: string): Measure {
  const input = join(scratch, name);
  const output = join(scratch, `${name}-gs-${preset}.pdf`);
  const times: number[] = [];
  for (let run = 0; run < runs; run += 1) {
    const started = performance.now();
    execFileSync(
      "gs",
      [
        "-q",
        "-dNOPAUSE",
        "-dBATCH",
        "-dSAFER",
        "-sDEVICE=pdfwrite",
        `-dPDFSETTINGS=/${preset}`,
        `-sOutputFile=${output}`,
        input,
      ],
      { stdio: "ignore" },
    );
    times.push(performance.now() - started);
  }
  return { bytes: readFileSync(output).length, ms: median(times), psnr: lowestPsnr(input, output) };
}

function photoPages(kind: "flate" | "dct" | "scan", pages: number): ImageSpec[] {
  return Array.from({ length: pages }, (_, page): ImageSpec => {
    if (kind === "flate")
      return { width: 2400, height: 1600, data: plasmaPixels(2400, 1600, "rgb", 11 + page), colorSpace: "DeviceRGB" };
    if (kind === "dct") {
      return {
        width: 2400,
        height: 1600,
        data: plasmaPixels(2400, 1600, "jpg", 21 + page, 92),
        colorSpace: "DeviceRGB",
        filter: "DCTDecode",
      };
    }
    return { width: 850, height: 1100, data: grayScanJpeg(31 + page), colorSpace: "DeviceGray", filter: "DCTDecode" };
  });
}

function grayScanJpeg(seed: number): Uint8Array {
  return new Uint8Array(
    execFileSync(
      "convert",
      [
        "-seed",
        String(seed),
        "-size",
        "850x1100",
        "plasma:fractal",
        "-colorspace",
        "Gray",
        "-blur",
        "0x1",
        "-quality",
        "85",
        "jpg:-",
      ],
      { maxBuffer: 64 * 1024 * 1024 },
    ),
  );
}

/** Size and encoding of a PDF's first image, as pdfimages lists it. */
function firstImage(path: string): string {
  const row =
    execFileSync("pdfimages", ["-list", path], { encoding: "utf8" }).split("\n")[2]?.trim().split(/\s+/) ?? [];
  return row.length > 14 ? `${row[3]} x ${row[4]} ${row[8]} at ${row[12]} ppi, ${row[14]}` : "no image";
}

/** Bytes of a PDF's first image as stored (pdfimages -list's size column, in bytes). */
function firstImageBytes(path: string): number {
  const folder = mkdtempSync(join(scratch, "first-image-"));
  execFileSync("pdfimages", ["-f", "1", "-l", "1", "-all", path, join(folder, "image")]);
  const [file] = readdirSync(folder).sort();
  return readFileSync(join(folder, file)).length;
}

/**
 * What jpeg-js makes of a Flate photo page at the ladder's size and at
 * /ebook's (1125 x 750, 150 dpi of 7.5 inches), at the ladder's quality,
 * Ghostscript's (62) and the ladder's lowest (35), against Ghostscript's
 * image of `ebookBytes`: how far size and quality are from 2x.
 */
function encoderSizes(page: ImageSpec, ebookBytes: number): string {
  const cells: string[] = [];
  for (const [width, height] of [
    [1800, 1200],
    [1125, 750],
  ]) {
    const pixels = downsampleRgbImage(page.data, page.width, page.height, width, height);
    for (const quality of [78, 62, 35]) {
      const bytes = encodeRgbAsJpeg(pixels, width, height, quality).length;
      cells.push(`${width} x ${height} q${quality} ${bytes} B (${fixed(bytes / ebookBytes)}x)`);
    }
  }
  return `jpeg-js (no chroma subsampling) on the first Flate page against /ebook's ${ebookBytes} B image: ${cells.join(", ")}`;
}

const fixed = (value: number, digits = 2) => (Number.isFinite(value) ? value.toFixed(digits) : "inf");

/** Time of one jpeg-js encode and one decode of a candidate of the size and quality given. */
function codecTimes(width: number, height: number, quality: number): { encodeMs: number; decodeMs: number } {
  const rgb = plasmaPixels(width, height, "rgb", 5);
  let started = performance.now();
  const jpeg = encodeRgbAsJpeg(rgb, width, height, quality);
  const encodeMs = performance.now() - started;
  started = performance.now();
  computeMeanAbsChannelDiffAgainstRgbTarget(jpeg, rgb, width, height);
  return { encodeMs, decodeMs: performance.now() - started };
}

/** Milliseconds one jpeg-js encode of a 16 x 16 image costs: what every encode pays whatever the image (its tables are built once per process). */
function encoderSetupMs(): number {
  const rgb = new Uint8Array(16 * 16 * 3).fill(128);
  const runs = 5;
  const started = performance.now();
  for (let run = 0; run < runs; run += 1) encodeRgbAsJpeg(rgb, 16, 16, 78);
  return (performance.now() - started) / runs;
}

/** Candidates of an image at a level: the (size, quality) pairs its ladder encodes. */
function candidateCount(image: Parameters<typeof buildJpegLadder>[0], profile: JpegCompressionProfile): number {
  const ladder = buildJpegLadder(image, profile);
  const pairs = new Set<string>();
  for (const scale of ladder.dimensionScales) {
    const target = computeTargetDimensions(image.width, image.height, dimensionLimit(profile, scale));
    for (const offset of ladder.qualityOffsets)
      pairs.add(`${target.width}x${target.height}@${jpegQuality(profile, offset)}`);
  }
  return pairs.size;
}

async function main(): Promise<void> {
  const pages = small ? 1 : 3;
  console.log(
    `image bench: ${pages}-page photo documents, median of ${runs} run(s); Ghostscript timed from process start`,
  );
  const loadBefore = loadavg()[0];
  const rows: string[][] = [];
  const goals: [string, boolean][] = [];
  for (const kind of ["flate", "dct", "scan"] as const) {
    const name = `${kind}-photos.pdf`;
    const input = await imagePagesPdf(photoPages(kind, pages));
    writeFileSync(join(scratch, name), input);
    for (const [level, preset] of [
      ["high", "ebook"],
      ["max", "screen"],
    ] as const) {
      const ours = await measureOurs(name, input, level);
      const gs = measureGhostscript(name, preset);
      rows.push([
        name,
        String(input.length),
        `${level}/${preset}`,
        String(ours.bytes),
        String(gs.bytes),
        fixed(ours.bytes / gs.bytes),
        fixed(ours.psnr, 1),
        fixed(gs.psnr, 1),
        ours.ms.toFixed(0),
        gs.ms.toFixed(0),
        fixed(ours.ms / gs.ms, 1),
      ]);
      if (kind === "flate" && level === "high") {
        goals.push([
          `high at most ${GOALS.highToEbook}x /ebook's size at ${GOALS.highPsnr} dB on Flate photos ` +
            `(${fixed(ours.bytes / gs.bytes)}x at ${fixed(ours.psnr, 1)} dB)`,
          ours.bytes <= GOALS.highToEbook * gs.bytes && ours.psnr >= GOALS.highPsnr,
        ]);
      }
      if (level === "max") {
        goals.push([
          `max at most ${GOALS.maxToScreen}x /screen's size at ${GOALS.maxPsnr} dB on ${name} ` +
            `(${fixed(ours.bytes / gs.bytes)}x at ${fixed(ours.psnr, 1)} dB)`,
          ours.bytes <= GOALS.maxToScreen * gs.bytes && ours.psnr >= GOALS.maxPsnr,
        ]);
      }
    }
  }
  const header = [
    "input",
    "input B",
    "level/gs",
    "ours B",
    "gs B",
    "ours/gs",
    "ours dB",
    "gs dB",
    "ours ms",
    "gs ms",
    "t/gs",
  ];
  const widths = header.map((title, column) => Math.max(title.length, ...rows.map((row) => row[column].length)));
  const format = (cells: string[]) => cells.map((cell, column) => cell.padStart(widths[column])).join("  ");
  console.log(format(header));
  for (const row of rows) console.log(format(row));
  for (const [goal, met] of goals) console.log(`goal: ${goal}: ${met ? "met" : "NOT met"}`);
  // Times on a shared machine move with its load; sizes and PSNR do not.
  console.log(
    `load average ${loadBefore.toFixed(1)} before, ${loadavg()[0].toFixed(1)} after (${cpus().length} processors)`,
  );
  console.log(
    `size: the Flate photo's first image at high is ${firstImage(join(scratch, "flate-photos.pdf-high.pdf"))}, ` +
      `at /ebook ${firstImage(join(scratch, "flate-photos.pdf-gs-ebook.pdf"))}: our ladder fixes one candidate for an opaque ` +
      "Flate image, the larger side at 1800 px at quality 78, where Ghostscript resamples to 150 dpi of the placed size",
  );
  console.log(
    `size: ${encoderSizes(photoPages("flate", 1)[0], firstImageBytes(join(scratch, "flate-photos.pdf-gs-ebook.pdf")))}`,
  );

  const high = getJpegCompressionProfile("high") as JpegCompressionProfile;
  const max = getJpegCompressionProfile("max") as JpegCompressionProfile;
  const codec = codecTimes(1800, 1200, high.quality);
  const setupMs = encoderSetupMs();
  const photo = { width: 2400, height: 1600, channels: 3, hasSoftMask: false };
  const flate = { ...photo, encodedSize: 9_000_000, isJpegSource: false };
  const dct = { ...photo, encodedSize: 700_000, isJpegSource: true };
  console.log(
    `time: jpeg-js takes ${codec.encodeMs.toFixed(0)} ms to encode an 1800 x 1200 candidate and ${codec.decodeMs.toFixed(0)} ms ` +
      `to decode and measure it; an encode's fixed cost is ${setupMs.toFixed(1)} ms, its tables being built once per process`,
  );
  console.log(
    `time: candidates encoded, high | max: Flate photo ${candidateCount(flate, high)} | ${candidateCount(flate, max)}, ` +
      `DCT photo ${candidateCount(dct, high)} | ${candidateCount(dct, max)}; a candidate is decoded again only when the choice ` +
      "depends on its fidelity (JPEG sources of 150,000 bytes or more, soft masks, CMYK), smallest first until one is within the " +
      "limit, so the encodes are most of our time",
  );

  if (small) return;
  const dctInput = await imagePagesPdf(photoPages("dct", pages));
  const profiled = await profileRun(dctInput, "max");
  const stepsTotal = [...profiled.steps.values()].reduce((sum, ms) => sum + ms, 0);
  console.log(
    `time: one max run on dct-photos.pdf (${profiled.wallMs.toFixed(0)} ms, profiled): ` +
      [...profiled.steps.entries()]
        .sort(([, left], [, right]) => right - left)
        .map(([step, ms]) => `${step} ${ms.toFixed(0)} ms (${((100 * ms) / stepsTotal).toFixed(0)} %)`)
        .join(", "),
  );
  await reportMemory(new URL(import.meta.url).pathname, scratch, (count) => photoPages("scan", count));
}

try {
  if (values["memory-child"]) await memoryChild(values["memory-child"], values["warm-up"]);
  else if (values["engine-child"]) engineChild();
  else await main();
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
