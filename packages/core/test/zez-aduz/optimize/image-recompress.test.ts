import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { computeTargetDimensions, downsampleRgbImage } from "../../../src/zez-aduz/optimize/image-downsample";
import { buildJpegLadder, dimensionLimit, jpegQuality } from "../../../src/zez-aduz/optimize/image-ladder";
import { getJpegCompressionProfile, type JpegCompressionProfile } from "../../../src/zez-aduz/optimize/levels";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
import { PDFHexString } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses, runTool, withTempPdf } from "../support";
import { alphaRamp, type ImageSpec, imagePagesPdf, plasmaPixels } from "./image-fixtures";
import { parseNetpbm, renderedPsnrOfPage } from "./render-tools";
import { streamsGrown } from "./support";

const profile = (level: string) => getJpegCompressionProfile(level) as JpegCompressionProfile;

interface Listed {
  page: number;
  type: string;
  width: number;
  height: number;
  color: string;
  enc: string;
}

function listImages(bytes: Uint8Array): Listed[] {
  const listing = withTempPdf(bytes, (path) => runTool("pdfimages", ["-list", path]));
  return listing
    .split("\n")
    .slice(2)
    .filter((line) => line.trim())
    .map((line) => {
      const f = line.trim().split(/\s+/);
      return { page: Number(f[0]), type: f[2], width: Number(f[3]), height: Number(f[4]), color: f[5], enc: f[8] };
    });
}

/** The pixels of every image of page `page` as pdfimages decodes them (PPM for colour, PGM for gray). */
function extractedPixels(bytes: Uint8Array, page: number) {
  const folder = mkdtempSync(join(tmpdir(), "zez-aduz-images-"));
  try {
    writeFileSync(join(folder, "in.pdf"), bytes);
    execFileSync("pdfimages", ["-f", String(page), "-l", String(page), join(folder, "in.pdf"), join(folder, "img")]);
    const file = readdirSync(folder)
      .filter((name) => name.startsWith("img-"))
      .sort()[0];
    return parseNetpbm(new Uint8Array(readFileSync(join(folder, file))));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

function psnrAgainst(rgba: Uint8Array, expectedRgb: Uint8Array): number {
  let squared = 0;
  const pixels = expectedRgb.length / 3;
  for (let pixel = 0; pixel < pixels; pixel += 1) {
    for (let channel = 0; channel < 3; channel += 1)
      squared += (rgba[pixel * 4 + channel] - expectedRgb[pixel * 3 + channel]) ** 2;
  }
  return 10 * Math.log10((255 * 255) / (squared / (pixels * 3)));
}

const W = 2000;
const H = 1300;
const cmyk = plasmaPixels(600, 400, "cmyk", 4);
const tints = plasmaPixels(600, 400, "gray", 8);
// A smooth palette (a ramp through orange to blue), so that the expanded picture stays photo-like.
const palette = Uint8Array.from(
  { length: 256 * 3 },
  (_, index) => [Math.floor(index / 3), 255 - Math.floor(index / 3), 128 + Math.floor(index / 6)][index % 3],
);
const indexes = plasmaPixels(800, 600, "gray", 6);
const grayStored = plasmaPixels(1200, 900, "gray", 5).map((value) => 255 - value);
// Separation /Black over DeviceRGB from white (C0) to a dark blue (C1), exponent 1.
const C0 = [1, 1, 1];
const C1 = [0.2, 0.4, 0.6];

const PAGES: [string, ImageSpec][] = [
  ["large Flate photo", { width: W, height: H, data: plasmaPixels(W, H, "rgb"), colorSpace: "DeviceRGB" }],
  [
    "DCT photo",
    {
      width: 1900,
      height: 1200,
      data: plasmaPixels(1900, 1200, "jpg", 3),
      colorSpace: "DeviceRGB",
      filter: "DCTDecode",
    },
  ],
  ["small image", { width: 100, height: 100, data: plasmaPixels(100, 100, "rgb", 2), colorSpace: "DeviceRGB" }],
  [
    "RGBA with a soft mask",
    {
      width: 1000,
      height: 700,
      data: plasmaPixels(1000, 700, "rgb", 9),
      colorSpace: "DeviceRGB",
      softMask: alphaRamp(1000, 700),
    },
  ],
  [
    "colour-key mask",
    {
      width: 400,
      height: 300,
      data: plasmaPixels(400, 300, "rgb", 10),
      colorSpace: "DeviceRGB",
      entries: { Mask: [0, 40, 0, 40, 0, 40] },
    },
  ],
  [
    "stencil mask",
    {
      width: 400,
      height: 300,
      data: new Uint8Array(50 * 300).fill(0xaa),
      colorSpace: undefined,
      bitsPerComponent: 1,
      entries: { ImageMask: true },
    },
  ],
  [
    "Gray with /Decode [1 0]",
    { width: 1200, height: 900, data: grayStored, colorSpace: "DeviceGray", entries: { Decode: [1, 0] } },
  ],
  [
    "Indexed",
    {
      width: 800,
      height: 600,
      data: indexes,
      colorSpace: ["Indexed", "DeviceRGB", 255, PDFHexString.of(Buffer.from(palette).toString("hex"))],
    },
  ],
  ["DeviceCMYK", { width: 600, height: 400, data: cmyk, colorSpace: "DeviceCMYK" }],
  [
    "Separation",
    {
      width: 600,
      height: 400,
      data: tints,
      colorSpace: ["Separation", "Black", "DeviceRGB", { FunctionType: 2, Domain: [0, 1], C0, C1, N: 1 }],
    },
  ],
];

let input: Uint8Array;
const results = new Map<string, { bytes: Uint8Array; warnings: string[] }>();

describe("image recompression", () => {
  before(async () => {
    input = await imagePagesPdf(PAGES.map(([, spec]) => spec));
    for (const level of ["high", "max"]) results.set(level, await optimizePdfStructurally(input, { level }));
  });

  test("pdfimages -list before and after at high: the ladders' sizes, masked images skipped, soft mask resized", async () => {
    const after = results.get("high")!;
    assertQpdfCheckPasses(after.bytes);
    const beforeList = listImages(input);
    const afterList = listImages(after.bytes);
    const row = (list: Listed[], page: number, type = "image") =>
      list.find((entry) => entry.page === page && entry.type === type)!;
    const expected: [number, string, number, number, string][] = [
      [1, "image", 1800, 1170, "jpeg"],
      [2, "image", 1800, 1137, "jpeg"],
      [3, "image", 100, 100, "image"],
      [5, "image", 400, 300, "image"],
      [6, "stencil", 400, 300, "image"],
      [7, "image", 1200, 900, "jpeg"],
      [8, "image", 800, 600, "jpeg"],
      [9, "image", 600, 400, "jpeg"],
      [10, "image", 600, 400, "jpeg"],
    ];
    for (const [page, type, width, height, enc] of expected) {
      assert.deepEqual(
        row(afterList, page, type),
        { ...row(afterList, page, type), width, height, enc },
        `page ${page}`,
      );
    }
    for (const page of [7, 8, 9, 10]) assert.equal(row(afterList, page).color, "rgb", `page ${page} is labelled RGB`);
    const masked = row(afterList, 4);
    const mask = row(afterList, 4, "smask");
    assert.equal(masked.enc, "jpeg");
    assert.ok(masked.width < 1000, `soft-masked image ${masked.width} wide`);
    assert.deepEqual([mask.width, mask.height], [masked.width, masked.height]);
    assert.equal(row(beforeList, 4, "smask").width, 1000);
    assert.ok(
      after.warnings.includes("zez-aduz structural optimizer skipped 2 masked/alpha image XObjects."),
      after.warnings.join("\n"),
    );
    assert.ok(
      after.warnings.includes(
        "zez-aduz structural optimizer preserved 1 soft mask while recompressing base image XObject.",
      ),
    );
    assert.deepEqual(await streamsGrown(input, after.bytes), []);
  });

  test("renders keep at least 40 dB at high and 35 dB at max, 50 dB on a page without images", async () => {
    for (const [level, floor] of [
      ["high", 40],
      ["max", 35],
    ] as const) {
      const { bytes } = results.get(level)!;
      for (const [page, name] of [
        [1, "Flate photo"],
        [2, "DCT photo"],
        [7, "Gray with /Decode"],
      ] as const) {
        for (const dpi of [72, 150]) {
          const psnr = renderedPsnrOfPage(input, bytes, page, dpi);
          assert.ok(psnr >= floor, `${name} at ${level}, ${dpi} dpi: ${psnr.toFixed(1)} dB`);
        }
      }
      // Pages 5 and 6 hold only images the optimizer leaves (masks): their renders are vector-exact.
      assert.ok(renderedPsnrOfPage(input, bytes, 5, 150) >= 50);
    }
  });

  test("CMYK, Separation and Indexed come out as the formula's RGB, computed here from the source samples", () => {
    const { bytes } = results.get("high")!;
    const expectedCmyk = new Uint8Array(600 * 400 * 3);
    for (let pixel = 0; pixel < 600 * 400; pixel += 1) {
      const [c, m, y, k] = [0, 1, 2, 3].map((channel) => cmyk[pixel * 4 + channel] / 255);
      expectedCmyk.set(
        [c, m, y].map((ink) => Math.round(255 * (1 - ink) * (1 - k))),
        pixel * 3,
      );
    }
    const expectedTints = new Uint8Array(600 * 400 * 3);
    for (let pixel = 0; pixel < 600 * 400; pixel += 1) {
      const t = tints[pixel] / 255;
      expectedTints.set(
        C0.map((start, channel) => Math.round(255 * (start + t * (C1[channel] - start)))),
        pixel * 3,
      );
    }
    const expectedIndexed = new Uint8Array(800 * 600 * 3);
    for (let pixel = 0; pixel < 800 * 600; pixel += 1)
      expectedIndexed.set(palette.subarray(indexes[pixel] * 3, indexes[pixel] * 3 + 3), pixel * 3);
    for (const [page, expected, name] of [
      [9, expectedCmyk, "CMYK"],
      [10, expectedTints, "Separation"],
      [8, expectedIndexed, "Indexed"],
    ] as const) {
      const psnr = psnrAgainst(extractedPixels(bytes, page).rgba, expected);
      assert.ok(psnr >= 35, `${name}: ${psnr.toFixed(1)} dB against the formula`);
    }
  });
});

describe("the ladders", () => {
  test("the ladders' edge cases: sizes, offsets, scales and the quality range", () => {
    const base = { channels: 3, hasSoftMask: false };
    // Level low: an opaque JPEG source keeps its size and tries 92 and 88; a Flate image 92 only.
    const lowJpeg = buildJpegLadder(
      { ...base, width: 5000, height: 4000, encodedSize: 90_000, isJpegSource: true },
      profile("low"),
    );
    assert.deepEqual(
      lowJpeg.qualityOffsets.map((offset) => jpegQuality(profile("low"), offset)),
      [92, 88],
    );
    assert.equal(dimensionLimit(profile("low"), lowJpeg.dimensionScales[0]), null);
    assert.deepEqual(
      buildJpegLadder({ ...base, width: 5000, height: 4000, encodedSize: 90_000, isJpegSource: false }, profile("low"))
        .qualityOffsets,
      [0],
    );
    // Medium, Flate RGB 4400 x 2200: one candidate, 2200 x 1100 at 86.
    const medium = buildJpegLadder(
      { ...base, width: 4400, height: 2200, encodedSize: 1_000_000, isJpegSource: false },
      profile("medium"),
    );
    assert.deepEqual(medium, { qualityOffsets: [0], dimensionScales: [1] });
    assert.deepEqual(computeTargetDimensions(4400, 2200, dimensionLimit(profile("medium"), 1)), {
      width: 2200,
      height: 1100,
      downsampled: true,
    });
    // High, opaque JPEG 3000 x 2000 of 250,000 bytes.
    const high = buildJpegLadder(
      { ...base, width: 3000, height: 2000, encodedSize: 250_000, isJpegSource: true },
      profile("high"),
    );
    assert.deepEqual(high, { qualityOffsets: [0, -8, -14, -18, -24, -28, -34, -30, -36], dimensionScales: [1] });
    assert.deepEqual(computeTargetDimensions(3000, 2000, dimensionLimit(profile("high"), 1)), {
      width: 1800,
      height: 1200,
      downsampled: true,
    });
    assert.equal(jpegQuality(profile("max"), -44), 35);
  });

  test("the box filter averages whole source blocks and rounds", () => {
    // 4 x 2 RGB to 2 x 1: each target pixel averages a 2 x 2 block.
    const rgb = Uint8Array.from([
      0, 0, 0, 10, 10, 10, 100, 0, 0, 101, 0, 0, 20, 20, 20, 30, 30, 30, 200, 0, 0, 200, 0, 1,
    ]);
    assert.deepEqual([...downsampleRgbImage(rgb, 4, 2, 2, 1)], [15, 15, 15, 150, 0, 0]);
  });
});

describe("decoding bounds", () => {
  test("an image past 100 megapixels, or whose data inflates past its size, is skipped with the warning and kept", async () => {
    const bomb = new Uint8Array(4 * 1024 * 1024);
    const input = await imagePagesPdf([
      { width: 12_000, height: 9_000, data: bomb, colorSpace: "DeviceGray" },
      { width: 300, height: 200, data: new Uint8Array(300 * 200 * 3 * 40), colorSpace: "DeviceRGB" },
    ]);
    // Its time against optimizing two honest images of the page's own size,
    // rounds taken in turn (medians): skipping costs about as much as that,
    // decoding a 108-megapixel image or the inflated data far more.
    const honest = await imagePagesPdf([
      { width: 300, height: 200, data: new Uint8Array(300 * 200), colorSpace: "DeviceGray" },
      { width: 300, height: 200, data: new Uint8Array(300 * 200 * 3), colorSpace: "DeviceRGB" },
    ]);
    const timed = async (bytes: Uint8Array) => {
      const started = performance.now();
      const answer = await optimizePdfStructurally(bytes, { level: "high" });
      return { answer, ms: performance.now() - started };
    };
    const skipping: number[] = [];
    const baseline: number[] = [];
    let result = (await timed(input)).answer;
    for (let round = 0; round < 3; round += 1) {
      baseline.push((await timed(honest)).ms);
      const run = await timed(input);
      skipping.push(run.ms);
      result = run.answer;
    }
    const median = (times: number[]) => times.sort((left, right) => left - right)[1];
    assert.ok(
      median(skipping) <= 20 * median(baseline),
      `skipping took ${median(skipping)} ms, two honest images ${median(baseline)} ms`,
    );
    assert.ok(
      result.warnings.includes(
        "zez-aduz structural optimizer skipped 2 image XObjects beyond the image decoding " +
          "limits (100 megapixels, or more data than the image's size).",
      ),
      result.warnings.join("\n"),
    );
    assert.deepEqual(
      listImages(result.bytes).map(({ width, height, enc }) => [width, height, enc]),
      [
        [12_000, 9_000, "image"],
        [300, 200, "image"],
      ],
    );
  });
});
