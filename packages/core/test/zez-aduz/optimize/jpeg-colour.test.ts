// JPEG colour through every level that re-encodes images: generated JPEGs of every colour model
// (RGB, RGB stored untransformed, gray, CMYK plain, CMYK stored inverted
// with an inverting /Decode, YCCK) are optimised at each level, and the
// output's page as poppler and mupdf paint it is compared with the input's.
// A JPEG decoded with its Adobe transform or its inversion wrong comes out
// as a negative or with swapped colours, far beyond the fidelity limits.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";
import { convertCmykComponentsToRgb } from "../../../src/zez-aduz/images/colour-conversion";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
import { redactPdfRectanglesStructurallyWithPdfJs } from "../../../src/zez-aduz/redaction/driver";
import { openInNode } from "../text/text-fixtures";
import type { RgbaPageRender } from "../../../src/zez-aduz/optimize/page-raster";
import { runTool, withTempPdf } from "../support";
import { popplerPixels, renderWithMutool } from "./render-tools";
import {
  HEIGHT,
  JPEG_COLOUR_FIXTURES,
  patternSample,
  WIDTH,
} from "../../../../../tests/fixtures/optimize/make-jpeg-colour-fixtures.mjs";

interface Fixture {
  name: string;
  components: number;
  transform: number;
  inverted: boolean;
  colorSpace: string;
}

const FIXTURES = JPEG_COLOUR_FIXTURES as Fixture[];
const FOLDER = join(import.meta.dirname, "../../../../../tests/fixtures/optimize/jpeg-colour");
// The levels that re-encode images (Light keeps them as stored: light-lossless.test.ts).
const LEVELS = ["medium", "high", "max"] as const;
// The optimizer's fidelity limits: 4 for three-channel sources, 5 for CMYK.
const limitOf = (fixture: Fixture) => (fixture.components === 4 ? 5 : 4);
// Each reader converts CMYK its own way, not by the optimizer's formula
// (their renders of the CMYK inputs lie 10 to 17 from it on average), so a
// CMYK output is held to the input's render by correlation: each channel
// rises and falls with the input's (an inverted channel gives about -1).
const MIN_CHANNEL_CORRELATION = 0.7;

type Reader = "poppler" | "mupdf";

async function render(reader: Reader, bytes: Uint8Array): Promise<RgbaPageRender> {
  return reader === "poppler" ? popplerPixels(bytes, 72) : renderWithMutool(bytes, 1, 1);
}

/** Mean absolute R, G and B difference over the pixels from column `fromColumn` on (all by default). */
function meanAbsDiff(left: RgbaPageRender, right: Uint8Array, fromColumn = 0): number {
  let total = 0;
  let counted = 0;
  for (let pixel = 0; pixel < left.width * left.height; pixel += 1) {
    if (pixel % left.width < fromColumn) continue;
    for (let channel = 0; channel < 3; channel += 1)
      total += Math.abs(left.rgba[pixel * 4 + channel] - right[pixel * 4 + channel]);
    counted += 3;
  }
  return total / counted;
}

function channelCorrelation(left: RgbaPageRender, right: RgbaPageRender, channel: number): number {
  const pixels = left.width * left.height;
  let sumL = 0;
  let sumR = 0;
  for (let pixel = 0; pixel < pixels; pixel += 1) {
    sumL += left.rgba[pixel * 4 + channel];
    sumR += right.rgba[pixel * 4 + channel];
  }
  const meanL = sumL / pixels;
  const meanR = sumR / pixels;
  let cov = 0;
  let varL = 0;
  let varR = 0;
  for (let pixel = 0; pixel < pixels; pixel += 1) {
    const l = left.rgba[pixel * 4 + channel] - meanL;
    const r = right.rgba[pixel * 4 + channel] - meanR;
    cov += l * r;
    varL += l * l;
    varR += r * r;
  }
  return cov / Math.sqrt(varL * varR);
}

/** The page as the optimizer's CMYK conversion paints the generator's samples, RGBA. */
function convertedPattern(): Uint8Array {
  const rgba = new Uint8Array(WIDTH * HEIGHT * 4);
  for (let y = 0; y < HEIGHT; y += 1) {
    for (let x = 0; x < WIDTH; x += 1) {
      const [r, g, b] = convertCmykComponentsToRgb(
        ...([0, 1, 2, 3].map((c) => patternSample(x, y, c) / 255) as [number, number, number, number]),
      );
      rgba.set([r, g, b, 255], (y * WIDTH + x) * 4);
    }
  }
  return rgba;
}

/** pdfimages' colour and component count of page 1's image. */
function imageModel(bytes: Uint8Array): string {
  const listing = withTempPdf(bytes, (path) => runTool("pdfimages", ["-list", path]));
  const fields = listing.split("\n")[2].trim().split(/\s+/);
  return `${fields[5]} ${fields[6]} ${fields[8]}`;
}

describe("a JPEG keeps its colours through every level", () => {
  const cmykTarget = convertedPattern();
  for (const fixture of FIXTURES) {
    for (const level of LEVELS) {
      test(`${fixture.name} at ${level}`, async () => {
        const input = new Uint8Array(readFileSync(join(FOLDER, `${fixture.name}.pdf`)));
        const result = await optimizePdfStructurally(input, { level, allowLargerOutput: false });
        const output = result.bytes;
        // Every fixture's image is recompressed (else the check would prove nothing): a three-component JPEG.
        assert.equal(imageModel(output), "rgb 3 jpeg", `${fixture.name} at ${level} was not recompressed`);
        for (const reader of ["poppler", "mupdf"] as const) {
          const before = await render(reader, input);
          const after = await render(reader, output);
          for (let channel = 0; channel < 3; channel += 1) {
            const correlation = channelCorrelation(before, after, channel);
            assert.ok(
              correlation >= MIN_CHANNEL_CORRELATION,
              `${reader}: channel ${channel} of ${fixture.name} at ${level} correlates ${correlation.toFixed(3)} with the input's`,
            );
          }
          // CMYK: against the samples through the optimizer's conversion; otherwise against the input's render.
          const difference = meanAbsDiff(after, fixture.components === 4 ? cmykTarget : before.rgba);
          assert.ok(
            difference <= limitOf(fixture),
            `${reader}: ${fixture.name} at ${level} differs by ${difference.toFixed(2)} (limit ${limitOf(fixture)})`,
          );
        }
      });
    }
  }
});

describe("redaction keeps a JPEG's colours outside the box", () => {
  const cmykTarget = convertedPattern();
  // Inverted CMYK and YCCK images carry an inverting /Decode, which image redaction refuses for CMYK JPEGs.
  for (const fixture of FIXTURES.filter((each) => !each.inverted)) {
    test(fixture.name, async () => {
      const input = new Uint8Array(readFileSync(join(FOLDER, `${fixture.name}.pdf`)));
      const output = (
        await redactPdfRectanglesStructurallyWithPdfJs(
          input,
          [{ page: 1, boxes: [{ x: 0, y: 0, width: 32, height: 32 }] }],
          openInNode,
        )
      ).bytes;
      assert.equal(
        imageModel(output),
        fixture.components === 1 ? "gray 1 image" : "rgb 3 image",
        `${fixture.name}: the image was not rewritten`,
      );
      const before = popplerPixels(input, 72);
      const after = popplerPixels(output, 72);
      // The box lies in a left corner: the right half is untouched.
      const half = WIDTH / 2;
      const reference = fixture.components === 4 ? cmykTarget : before.rgba;
      const difference = meanAbsDiff(after, reference, half);
      assert.ok(difference <= limitOf(fixture), `${fixture.name} differs by ${difference.toFixed(2)} outside the box`);
      assert.ok(meanAbsDiff(after, reference, 0) > difference, "the box was not blanked");
    });
  }
});
