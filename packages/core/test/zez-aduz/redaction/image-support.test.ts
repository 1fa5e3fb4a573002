import assert from "node:assert/strict";
import { test } from "node:test";
import { resolveColorKeyMaskFillValue, resolveSupportedImageInfo } from "../../../src/zez-aduz/redaction/image-support";
import { PDFDocument, PDFStream } from "../../../src/zez-aduz/streams/pdf-library";

const NOT_YET = "is not supported by zez-aduz rectangle redaction yet.";
const ARE_NOT_YET = "are not supported by zez-aduz rectangle redaction yet.";

test("colour-key fill: the highest value outside some channel's range, none when every value is masked", () => {
  const cases: [number[], number, number | undefined][] = [
    [[250, 255, 250, 255, 250, 255], 3, 249],
    [[0, 100], 1, 255],
    [[0, 255, 0, 255, 200, 255], 3, 199],
    [[0, 255, 0, 255, 0, 255], 3, undefined],
    [[255, 0], 1, undefined],
    [[0, 256], 1, undefined],
    [[0, 10.5], 1, undefined],
    [[0, 10, 0], 1, undefined],
  ];
  for (const [mask, channels, fill] of cases)
    assert.equal(resolveColorKeyMaskFillValue(mask, channels), fill, JSON.stringify(mask));
});

test("image support: each unsupported construct is refused with its sentence, supported ones give their samples", async () => {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  // Entries given as undefined are left out.
  const image = (entries: Record<string, unknown>) =>
    context.stream(
      new Uint8Array(0),
      Object.fromEntries(
        Object.entries({
          Type: "XObject",
          Subtype: "Image",
          Width: 300,
          Height: 200,
          BitsPerComponent: 8,
          ColorSpace: "DeviceRGB",
          ...entries,
        }).filter(([, value]) => value !== undefined),
      ) as never,
    );
  const mask = (entries: Record<string, unknown>) => context.register(image({ ColorSpace: "DeviceGray", ...entries }));
  const cases: [string, Record<string, unknown>, string][] = [
    ["LZW", { Filter: "LZWDecode" }, `Image filter chain LZWDecode ${NOT_YET}`],
    ["two filters", { Filter: ["FlateDecode", "DCTDecode"] }, `Image filter chain FlateDecode > DCTDecode ${NOT_YET}`],
    ["no width", { Width: 0 }, "Image dimensions are missing or invalid."],
    [
      "huge",
      { Width: 20000, Height: 20000 },
      "Image of 20000 x 20000 pixels is beyond the 100000000-pixel limit of zez-aduz rectangle redaction.",
    ],
    ["16 bits", { BitsPerComponent: 16 }, `BitsPerComponent 16 ${NOT_YET}`],
    ["no bits", { BitsPerComponent: undefined }, `BitsPerComponent unknown ${NOT_YET}`],
    ["Lab", { ColorSpace: "Lab" }, `Image color space Lab ${NOT_YET}`],
    ["decode range", { Decode: [0, 0.5, 0, 1, 0, 1] }, `Image Decode arrays ${ARE_NOT_YET}`],
    [
      "inverted CMYK JPEG",
      { Filter: "DCTDecode", ColorSpace: "DeviceCMYK", Decode: [1, 0, 1, 0, 1, 0, 1, 0] },
      `Image Decode arrays that invert JPEG-coded CMYK samples ${ARE_NOT_YET}`,
    ],
    [
      "stencil with mask",
      { ImageMask: true, SMask: mask({}) },
      "Image masks with nested masks are not supported by zez-aduz rectangle redaction yet.",
    ],
    ["stencil 8 bits", { ImageMask: true }, `ImageMask BitsPerComponent 8 ${NOT_YET}`],
    [
      "stencil decode",
      { ImageMask: true, BitsPerComponent: 1, Decode: [0, 255] },
      `ImageMask Decode arrays ${ARE_NOT_YET}`,
    ],
    [
      "key and soft mask",
      { Mask: [0, 1, 0, 1, 0, 1], SMask: mask({}) },
      "Image XObjects that combine /Mask and /SMask are not supported by zez-aduz rectangle redaction yet.",
    ],
    [
      "key on CMYK",
      { ColorSpace: "DeviceCMYK", Mask: [0, 1, 0, 1, 0, 1, 0, 1] },
      "Color-key masks are only supported for DeviceRGB/DeviceGray image XObjects during zez-aduz rectangle redaction.",
    ],
    [
      "key inverted",
      { Mask: [0, 1, 0, 1, 0, 1], Decode: [1, 0, 1, 0, 1, 0] },
      "Color-key masks with non-default Decode arrays are not supported by zez-aduz rectangle redaction yet.",
    ],
    [
      "key covers all",
      { Mask: [0, 255, 0, 255, 0, 255] },
      "Color-key mask arrays are malformed or leave no visible fill sample for zez-aduz rectangle redaction.",
    ],
    [
      "mask image",
      { Mask: mask({ ImageMask: true, BitsPerComponent: 1 }) },
      "Image XObjects whose /Mask is a mask image are not supported by zez-aduz rectangle redaction yet.",
    ],
    [
      "direct soft mask",
      { SMask: image({ ColorSpace: "DeviceGray" }) },
      "Soft masks must be indirect image streams for zez-aduz rectangle redaction.",
    ],
    [
      "soft mask not a stream",
      { SMask: context.register(context.obj({})) },
      "Soft mask image stream could not be resolved for zez-aduz rectangle redaction.",
    ],
    ["soft mask form", { SMask: mask({ Subtype: "Form" }) }, "Soft mask stream is not an image XObject."],
    [
      "soft mask masked",
      { SMask: mask({ Mask: [0, 1] }) },
      "Nested or masked soft-mask image XObjects are not supported by zez-aduz rectangle redaction yet.",
    ],
    ["soft mask LZW", { SMask: mask({ Filter: "LZWDecode" }) }, `Soft mask filter chain LZWDecode ${NOT_YET}`],
    [
      "soft mask 600 x 400",
      { SMask: mask({ Width: 600, Height: 400 }) },
      "Soft mask dimensions or bit depth do not match the base image for zez-aduz rectangle redaction.",
    ],
    ["soft mask RGB", { SMask: mask({ ColorSpace: "DeviceRGB" }) }, `Soft mask color space ${NOT_YET}`],
    ["soft mask decode", { SMask: mask({ Decode: [0, 2] }) }, `Soft mask Decode arrays ${ARE_NOT_YET}`],
  ];
  for (const [label, entries, sentence] of cases) {
    assert.equal(resolveSupportedImageInfo(image(entries)), sentence, label);
  }

  const keyed = resolveSupportedImageInfo(image({ Mask: [250, 255, 250, 255, 250, 255] }));
  assert.ok(typeof keyed !== "string");
  assert.deepEqual([keyed.fillValue, keyed.maskArray], [249, [250, 255, 250, 255, 250, 255]]);
  const stencil = resolveSupportedImageInfo(
    image({ ImageMask: true, BitsPerComponent: 1, Decode: [1, 0], ColorSpace: undefined }),
  );
  assert.ok(typeof stencil !== "string");
  assert.deepEqual(
    [stencil.imageMask, stencil.channels, stencil.imageMaskBlankBit, stencil.fillValue],
    [true, 1, 1, 255],
  );
  const softMaskRef = mask({ Decode: [1, 0] });
  const masked = resolveSupportedImageInfo(
    image({ SMask: softMaskRef, Filter: "DCTDecode", Decode: [1, 0, 1, 0, 1, 0] }),
  );
  assert.ok(typeof masked !== "string");
  assert.ok(masked.softMaskStream instanceof PDFStream);
  assert.deepEqual(
    [masked.softMaskInvertSamples, masked.invertSamples, masked.sourceFilterChain],
    [true, true, "DCTDecode"],
  );
});
