// jpeg-js's decoder as patched in patches/ (each component's blocks found
// by offset in one buffer, its lines views of one buffer, every buffer
// optionally the caller's) against the published decoder: the same pixels,
// sizes and failures for JPEGs made by ImageMagick's encoder (chroma
// subsampling, progressive, restart markers, gray, CMYK), truncated and
// corrupted ones, and the decode options our code and the library's
// defaults use, with new buffers and with buffers holding stale values.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { after, test } from "node:test";
import { installedJpegJsFile, isPublished, rebuildPublishedJpegJs, sha256 } from "../jpeg-js-published";
import { photoLike } from "../optimize/jpeg-encoder-cases";

type Decode = (
  bytes: Uint8Array,
  options?: Record<string, unknown>,
) => { width: number; height: number; data: Uint8Array };

const require = createRequire(import.meta.url);
const INSTALLED_DECODER = installedJpegJsFile("decoder");
const published = rebuildPublishedJpegJs();
after(published.dispose);

/** RGBA pixels to RGB bytes, ImageMagick's raw input. */
function rgbOf(rgba: Uint8Array): Buffer {
  const rgb = Buffer.alloc((rgba.length / 4) * 3);
  for (let from = 0, to = 0; from < rgba.length; from += 4, to += 3) rgb.set(rgba.subarray(from, from + 3), to);
  return rgb;
}

/** A JPEG of a photo-like picture, written by ImageMagick with `options`. */
function magickJpeg(width: number, height: number, seed: number, options: string[]): Uint8Array {
  return new Uint8Array(
    execFileSync("convert", ["-size", `${width}x${height}`, "-depth", "8", "rgb:-", ...options, "jpg:-"], {
      input: rgbOf(photoLike(width, height, seed)),
      maxBuffer: 64 * 1024 * 1024,
    }),
  );
}

// The cases are made once a run (ImageMagick writes each of them) and read
// by every test; the decoders only read them.
let madeCases: [string, Uint8Array][] | undefined;
function jpegCases(): [string, Uint8Array][] {
  madeCases ??= makeJpegCases();
  return madeCases;
}

function makeJpegCases(): [string, Uint8Array][] {
  const variants: [string, string[]][] = [
    ["4:2:0", ["-quality", "85"]],
    ["4:4:4", ["-sampling-factor", "1x1", "-quality", "92"]],
    ["4:2:2", ["-sampling-factor", "2x1", "-quality", "70"]],
    ["progressive", ["-interlace", "JPEG", "-quality", "80"]],
    ["restart markers", ["-define", "jpeg:restart-interval=1", "-quality", "75"]],
    ["gray", ["-colorspace", "Gray", "-quality", "85"]],
    ["CMYK", ["-colorspace", "CMYK", "-quality", "85"]],
  ];
  const sizes: [number, number][] = [
    [1, 1],
    [7, 9],
    [33, 17],
    [640, 480],
  ];
  const cases: [string, Uint8Array][] = [];
  for (const [width, height] of sizes) {
    for (const [name, options] of variants)
      cases.push([`${width}x${height} ${name}`, magickJpeg(width, height, width + height, options)]);
  }
  const scan = magickJpeg(850, 1100, 31, ["-colorspace", "Gray", "-quality", "85"]);
  const progressive = magickJpeg(640, 480, 5, ["-interlace", "JPEG"]);
  const baseline = magickJpeg(640, 480, 5, ["-quality", "85"]);
  const corrupt = baseline.slice();
  for (let at = Math.floor(corrupt.length / 2); at < corrupt.length / 2 + 400; at += 37) corrupt[at] ^= 0x5a;
  cases.push(
    ["850x1100 gray scan", scan],
    ["truncated baseline", baseline.subarray(0, Math.floor(baseline.length * 0.6))],
    ["truncated progressive", progressive.subarray(0, Math.floor(progressive.length * 0.5))],
    ["corrupt scan data", corrupt],
    ["header only", baseline.subarray(0, 700)],
  );
  return cases;
}

const OPTIONS: [string, Record<string, unknown>][] = [
  [
    "ours",
    { useTArray: true, formatAsRGBA: false, tolerantDecoding: true, maxResolutionInMP: 1, maxMemoryUsageInMB: 1024 },
  ],
  ["library defaults", {}],
  ["strict, no colour transform", { tolerantDecoding: false, colorTransform: false }],
  ["a 1 MB memory limit", { maxMemoryUsageInMB: 1 }],
];

/** What a decode gives: size and a digest of the pixels, or the message it fails with. */
function run(decode: Decode, bytes: Uint8Array, options: Record<string, unknown>): unknown {
  try {
    const image = decode(bytes, options);
    return { width: image.width, height: image.height, type: image.data.constructor.name, pixels: sha256(image.data) };
  } catch (error) {
    return `throws ${(error as Error).message}`;
  }
}

test("the installed decoder is the published one with the patch applied", () => {
  assert.ok(isPublished(published.path("decoder"), "decoder"), "reversing the patch gives the published file");
  assert.ok(!isPublished(INSTALLED_DECODER, "decoder"), "the patch is applied");
});

test("the patched decoder gives the published decoder's pixels and failures for every JPEG and option set", () => {
  const ours = require(INSTALLED_DECODER) as Decode;
  const theirs = require(published.path("decoder")) as Decode;
  assert.notEqual(ours, theirs);
  const outcomes = new Set<string>();
  for (const [name, bytes] of jpegCases()) {
    for (const [optionsName, options] of OPTIONS) {
      const expected = run(theirs, bytes, options);
      assert.deepEqual(run(ours, bytes, options), expected, `${name}, ${optionsName}`);
      outcomes.add(typeof expected === "string" ? expected.replace(/\d+/g, "N") : "decoded");
    }
  }
  // The table reaches failures as well as decodes, so both paths are compared.
  assert.ok(outcomes.has("decoded") && outcomes.size > 2, [...outcomes].join("; "));
});

/** Buffers as a caller's pool hands them out: full of an earlier image's values (here, a fill no decode writes). */
function staleAllocator() {
  const uses = new Set<string>();
  let pixels: Uint8Array | undefined;
  const allocate = (Type: Int32ArrayConstructor | Uint8ArrayConstructor, length: number, use: string) => {
    uses.add(use);
    const buffer = new Type(length).fill(Type === Int32Array ? -12345 : 0xa5);
    if (use === "pixels") pixels = buffer as Uint8Array;
    return buffer;
  };
  return { allocate, uses, pixels: () => pixels };
}

test("decoding into the caller's stale buffers gives the published decoder's pixels and failures", () => {
  const ours = require(INSTALLED_DECODER) as Decode;
  const theirs = require(published.path("decoder")) as Decode;
  const uses = new Set<string>();
  for (const [name, bytes] of jpegCases()) {
    for (const [optionsName, options] of OPTIONS.filter(([, entry]) => entry.useTArray === true)) {
      const stale = staleAllocator();
      const outcome = run(ours, bytes, { ...options, allocate: stale.allocate });
      assert.deepEqual(outcome, run(theirs, bytes, options), `${name}, ${optionsName}`);
      if (typeof outcome !== "string") {
        const image = ours(bytes, { ...options, allocate: stale.allocate });
        assert.equal(image.data, stale.pixels(), `${name}: the pixels are the caller's buffer`);
      }
      for (const use of stale.uses) uses.add(use);
    }
  }
  assert.deepEqual([...uses].sort(), ["coefficients", "input", "lines", "pixels", "samples"]);
  const [, baseline] = jpegCases().find(([name]) => name === "640x480 4:2:0") as [string, Uint8Array];
  assert.throws(
    () =>
      ours(baseline, {
        useTArray: true,
        allocate: (Type: Uint8ArrayConstructor, length: number) => new Type(length - 1),
      }),
    /allocate gave no .* values for /,
  );
});
