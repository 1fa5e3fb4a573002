import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { describe, test } from "node:test";
import { decodeJpegToRgb } from "../../../src/zez-aduz/images/jpeg-samples";
import { ImageBufferPool } from "../../../src/zez-aduz/optimize/image-buffer-pool";
import { collectOptimizableImageStreams } from "../../../src/zez-aduz/optimize/image-inventory";
import { recompressImageStream } from "../../../src/zez-aduz/optimize/image-recompress";
import { getJpegCompressionProfile, type JpegCompressionProfile } from "../../../src/zez-aduz/optimize/levels";
import { PDFDocument, PDFRawStream } from "../../../src/zez-aduz/streams/pdf-library";
import { alphaRamp, imagePagesPdf, plasmaPixels } from "./image-fixtures";

const digest = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");

describe("image buffer pool", () => {
  test("decodes one after another each give their own pixels, in buffers grown to the largest image only", () => {
    const colour = plasmaPixels(640, 480, "jpg", 3);
    const gray = decodeJpegToRgb(plasmaPixels(300, 200, "jpg", 4), 300, 200);
    const expected = digest(decodeJpegToRgb(colour, 640, 480).rgb);
    const pool = new ImageBufferPool();
    const first = decodeJpegToRgb(colour, 640, 480, pool.decoderAllocate("source"));
    assert.equal(digest(first.rgb), expected);
    const held = pool.byteLength;
    // 640 x 480: the JPEG's copy, three components of 80 x 60 blocks (coefficients, lines), the samples and the RGB.
    assert.equal(held, colour.length + 3 * 80 * 60 * 64 * (4 + 1) + 640 * 480 * 3 * 2);
    const small = decodeJpegToRgb(plasmaPixels(300, 200, "jpg", 4), 300, 200, pool.decoderAllocate("source"));
    assert.equal(digest(small.rgb), digest(gray.rgb), "a smaller image in the larger buffers");
    assert.equal(small.rgb.buffer, first.rgb.buffer, "the same memory");
    const again = decodeJpegToRgb(colour, 640, 480, pool.decoderAllocate("source"));
    assert.equal(digest(again.rgb), expected, "nothing of the smaller image is left in the larger one");
    assert.equal(pool.byteLength, held, "no buffer grew for images it had held before");
  });

  test("named buffers are separate: a candidate decoded to scratch leaves the source pixels as they are", () => {
    const pool = new ImageBufferPool();
    const source = decodeJpegToRgb(plasmaPixels(320, 240, "jpg", 5), 320, 240, pool.decoderAllocate("source"));
    const before = digest(source.rgb);
    const scratch = decodeJpegToRgb(plasmaPixels(320, 240, "jpg", 6), 320, 240, pool.decoderAllocate("scratch"));
    assert.notEqual(scratch.rgb.buffer, source.rgb.buffer);
    assert.equal(digest(source.rgb), before);
    assert.equal(pool.bytes("resized", 10).buffer, pool.bytes("resized", 5).buffer);
  });
});

describe("recompression through the pool", () => {
  const streams = (pdfDoc: PDFDocument) =>
    pdfDoc.context
      .enumerateIndirectObjects()
      .filter(([, object]) => object instanceof PDFRawStream)
      .map(
        ([ref, object]) =>
          `${ref.toString()} ${(object as PDFRawStream).dict.toString()} ${digest((object as PDFRawStream).contents)}`,
      );

  test("every level writes the same streams with the pool as without it, image after image", async () => {
    // Large and small, JPEG and Flate, colour and gray, downsampled or not,
    // with a soft mask, and JPEG sources large enough that their candidates
    // are decoded again (one so grainy that the smaller ones fail the
    // fidelity limit): each image reuses what the one before left.
    const grainy = new Uint8Array(
      execFileSync("convert", [
        "-seed",
        "3",
        "-size",
        "600x400",
        "plasma:fractal",
        "-attenuate",
        "3",
        "+noise",
        "Gaussian",
        "-quality",
        "92",
        "jpg:-",
      ]),
    );
    const input = await imagePagesPdf([
      { width: 600, height: 400, data: grainy, colorSpace: "DeviceRGB", filter: "DCTDecode" },
      {
        width: 1300,
        height: 900,
        data: plasmaPixels(1300, 900, "jpg", 12, 90),
        colorSpace: "DeviceRGB",
        filter: "DCTDecode",
        softMask: alphaRamp(1300, 900),
      },
      {
        width: 500,
        height: 400,
        data: plasmaPixels(500, 400, "jpg", 13, 85),
        colorSpace: "DeviceGray",
        filter: "DCTDecode",
      },
      { width: 2000, height: 900, data: plasmaPixels(2000, 900, "rgb", 14), colorSpace: "DeviceRGB" },
      {
        width: 900,
        height: 700,
        data: plasmaPixels(900, 700, "jpg", 15, 95),
        colorSpace: "DeviceRGB",
        filter: "DCTDecode",
      },
      {
        width: 400,
        height: 300,
        data: plasmaPixels(400, 300, "gray", 16),
        colorSpace: "DeviceGray",
        entries: { Decode: [1, 0] },
      },
    ]);
    for (const level of ["high", "max"]) {
      const profile = getJpegCompressionProfile(level) as JpegCompressionProfile;
      const [plain, pooled] = await Promise.all([PDFDocument.load(input), PDFDocument.load(input)]);
      const pool = new ImageBufferPool();
      let replaced = 0;
      for (const image of collectOptimizableImageStreams(plain, { skippedMasked: 0, beyondLimits: 0 })) {
        replaced += Number(recompressImageStream(plain, image, profile).replaced);
      }
      for (const image of collectOptimizableImageStreams(pooled, { skippedMasked: 0, beyondLimits: 0 }, pool)) {
        recompressImageStream(pooled, image, profile, pool);
      }
      assert.ok(replaced >= 4, `${level}: ${replaced} images replaced`);
      assert.deepEqual(streams(pooled), streams(plain), level);
    }
  });
});
