import assert from "node:assert/strict";
import { test } from "node:test";
import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import { redactPdfRectanglesStructurallyWithPdfJs } from "../../../src/zez-aduz/redaction/driver";
import type { RectRedaction } from "../../../src/zez-aduz/redaction/support-plan";
import { execFileSync } from "node:child_process";
import { decode } from "jpeg-js";
import { deflate } from "pako";
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFHexString,
  PDFName,
  type PDFRawStream,
  type PDFRef,
} from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses } from "../support";
import { openInNode } from "../text/text-fixtures";
import {
  type ExtractedImage,
  extractImages,
  flateImage,
  type ImageFixture,
  imagePdf,
  jpegOf,
  listImages,
  type Matrix6,
  patternSamples,
  pngPredicted,
  withPdfFile,
} from "./image-fixtures";

const redact = (bytes: Uint8Array, redactions: RectRedaction[]) =>
  redactPdfRectanglesStructurallyWithPdfJs(bytes, redactions, openInNode);

async function refusalOf(bytes: Uint8Array, redactions: RectRedaction[]): Promise<string> {
  try {
    await redact(bytes, redactions);
  } catch (error) {
    if (error instanceof PdfEngineError) return error.message;
    throw error;
  }
  throw new Error("the redaction was expected to refuse");
}

const box = (x: number, y: number, width: number, height: number) => ({ x, y, width, height });

function pixelOf(image: ExtractedImage, column: number, row: number): number[] {
  const at = (row * image.width + column) * image.channels;
  return [...image.samples.subarray(at, at + image.channels)];
}

function contains(haystack: Uint8Array, needle: Uint8Array): boolean {
  return Buffer.from(haystack).indexOf(Buffer.from(needle)) >= 0;
}

// 40 x 30 RGB pixels drawn 100 x 75 at (50, 50): 2.5 points a pixel. The
// box covers x 50-75 and y 87.5-125, the columns 0-9 of rows 0-14.
const WIDTH = 40;
const HEIGHT = 30;
const PLACEMENT: Matrix6 = [100, 0, 0, 75, 50, 50];
const TOP_LEFT_BOX = box(50, 87.5, 25, 37.5);
const isCovered = (column: number, row: number) => column < 10 && row < 15;

test("RGB images stored as Flate, PNG predictor 15 and JPEG come back 8-bit Flate, covered pixels 255, the rest kept", async () => {
  const rgb = patternSamples(WIDTH, HEIGHT, 3);
  const jpeg = jpegOf(rgb, WIDTH, HEIGHT);
  const cases: [string, ImageFixture, number][] = [
    ["Flate", flateImage(rgb, WIDTH, HEIGHT, "DeviceRGB"), 0],
    [
      "PNG predictor 15",
      flateImage(pngPredicted(rgb, WIDTH, 3), WIDTH, HEIGHT, "DeviceRGB", {
        DecodeParms: { Predictor: 15, Colors: 3, Columns: WIDTH },
      }),
      0,
    ],
    [
      "JPEG",
      {
        bytes: jpeg,
        dict: { Width: WIDTH, Height: HEIGHT, BitsPerComponent: 8, ColorSpace: "DeviceRGB", Filter: "DCTDecode" },
      },
      3,
    ],
  ];
  for (const [label, image, tolerance] of cases) {
    const input = await imagePdf(image, [PLACEMENT]);
    const [before] = extractImages(input);
    const result = await redact(input, [{ page: 1, boxes: [TOP_LEFT_BOX] }]);
    assertQpdfCheckPasses(result.bytes);
    const listed = withPdfFile(result.bytes, listImages);
    assert.deepEqual(
      listed.map((entry) => [entry.width, entry.height, entry.color, entry.bpc, entry.enc]),
      [[WIDTH, HEIGHT, "rgb", 8, "image"]],
      label,
    );
    const [after] = extractImages(result.bytes);
    let covered = 0;
    for (let row = 0; row < HEIGHT; row += 1) {
      for (let column = 0; column < WIDTH; column += 1) {
        const pixel = pixelOf(after, column, row);
        if (isCovered(column, row)) {
          covered += 1;
          assert.deepEqual(pixel, [255, 255, 255], `${label} ${column},${row}`);
        } else {
          const original = pixelOf(before, column, row);
          const worst = Math.max(...pixel.map((value, index) => Math.abs(value - original[index])));
          assert.ok(worst <= tolerance, `${label} ${column},${row}: ${pixel} against ${original}`);
        }
      }
    }
    assert.equal(covered, 150, label);
    if (tolerance === 0) assert.deepEqual([...before.samples], [...rgb], `${label}: pdfimages reads the pattern`);
  }
  const jpegResult = await redact(await imagePdf(cases[2][1], [PLACEMENT]), [{ page: 1, boxes: [TOP_LEFT_BOX] }]);
  assert.equal(
    contains(jpegResult.bytes, jpeg.subarray(jpeg.length - 200, jpeg.length - 100)),
    false,
    "JPEG data left in the file",
  );
  assert.equal(contains(jpegResult.bytes, Buffer.from("DCTDecode")), false);
});

test("an image turned 30 degrees is blanked cell by cell: cells meeting the box are 255, cells 2 pixels away unchanged", async () => {
  const size = 40;
  const rgb = patternSamples(size, size, 3);
  const angle = Math.PI / 6;
  const scale = 120;
  const ctm: Matrix6 = [
    scale * Math.cos(angle),
    scale * Math.sin(angle),
    -scale * Math.sin(angle),
    scale * Math.cos(angle),
    150,
    40,
  ];
  const target = box(120, 100, 30, 22);
  const input = await imagePdf(flateImage(rgb, size, size, "DeviceRGB"), [ctm]);
  const [after] = extractImages((await redact(input, [{ page: 1, boxes: [target] }])).bytes);
  const toPage = (x: number, y: number) => ({
    x: ctm[0] * x + ctm[2] * y + ctm[4],
    y: ctm[1] * x + ctm[3] * y + ctm[5],
  });
  const inside = (point: { x: number; y: number }) =>
    point.x > target.x && point.x < target.x + target.width && point.y > target.y && point.y < target.y + target.height;
  const distance = (point: { x: number; y: number }) =>
    Math.hypot(
      Math.max(target.x - point.x, 0, point.x - target.x - target.width),
      Math.max(target.y - point.y, 0, point.y - target.y - target.height),
    );
  const pixelSize = scale / size;
  let [blank, kept] = [0, 0];
  for (let row = 0; row < size; row += 1) {
    for (let column = 0; column < size; column += 1) {
      // The cell in the unit square (y up: row 0 is the top).
      const [x0, x1, y0, y1] = [column / size, (column + 1) / size, 1 - (row + 1) / size, 1 - row / size];
      const interior = [];
      for (let i = 0; i <= 4; i += 1)
        for (let j = 0; j <= 4; j += 1) {
          interior.push(toPage(x0 + ((x1 - x0) * (i + 0.5)) / 5, y0 + ((y1 - y0) * (j + 0.5)) / 5));
        }
      const corners = [toPage(x0, y0), toPage(x1, y0), toPage(x1, y1), toPage(x0, y1)];
      const pixel = pixelOf(after, column, row);
      if (interior.some(inside)) {
        blank += 1;
        assert.deepEqual(pixel, [255, 255, 255], `${column},${row} meets the box`);
      } else if (corners.every((corner) => distance(corner) >= 2 * pixelSize)) {
        kept += 1;
        const at = (row * size + column) * 3;
        assert.deepEqual(pixel, [...rgb.subarray(at, at + 3)], `${column},${row} lies 2 pixels away`);
      }
    }
  }
  assert.ok(blank >= 60 && kept > 1000, `${blank} blank, ${kept} kept`);
});

test("CMYK, Indexed and Separation images come back DeviceRGB, each pixel the colour the conversion gives for its source samples", async () => {
  const size = 20;
  const cmyk = patternSamples(size, size, 4);
  const indexes = patternSamples(size, size, 1).map((value) => value % 6);
  const tints = patternSamples(size, size, 1);
  const rgbPalette = Uint8Array.of(250, 0, 0, 0, 200, 0, 0, 0, 150, 10, 20, 30, 90, 90, 90, 1, 2, 3);
  const cmykPalette = Uint8Array.of(
    0,
    0,
    0,
    0,
    255,
    0,
    0,
    0,
    0,
    128,
    0,
    64,
    10,
    20,
    30,
    40,
    200,
    100,
    50,
    25,
    0,
    0,
    255,
    128,
  );
  const fromCmyk = (c: number, m: number, y: number, k: number) =>
    [c, m, y].map((ink) => Math.round(255 * (1 - ink / 255) * (1 - k / 255)));
  const cases: [string, ImageFixture, (pixel: number) => number[]][] = [
    [
      "DeviceCMYK",
      flateImage(cmyk, size, size, "DeviceCMYK"),
      (pixel) => fromCmyk(cmyk[pixel * 4], cmyk[pixel * 4 + 1], cmyk[pixel * 4 + 2], cmyk[pixel * 4 + 3]),
    ],
    [
      "Indexed RGB",
      flateImage(indexes, size, size, undefined),
      (pixel) => [...rgbPalette.subarray(indexes[pixel] * 3, indexes[pixel] * 3 + 3)],
    ],
    [
      "Indexed CMYK",
      flateImage(indexes, size, size, undefined),
      (pixel) => {
        const at = indexes[pixel] * 4;
        return fromCmyk(cmykPalette[at], cmykPalette[at + 1], cmykPalette[at + 2], cmykPalette[at + 3]);
      },
    ],
    // Black ink t^2 over CMYK: k = (s / 255)^2, so each channel is round(255 (1 - k)).
    [
      "Separation",
      flateImage(tints, size, size, [
        "Separation",
        "Black",
        "DeviceCMYK",
        { FunctionType: 2, Domain: [0, 1], C0: [0, 0, 0, 0], C1: [0, 0, 0, 1], N: 2 },
      ]),
      (pixel) => new Array(3).fill(Math.round(255 * (1 - (tints[pixel] / 255) ** 2))),
    ],
  ];
  const palettes: Record<string, [string, Uint8Array]> = {
    "Indexed RGB": ["DeviceRGB", rgbPalette],
    "Indexed CMYK": ["DeviceCMYK", cmykPalette],
  };
  // Drawn 100 x 100 at (100, 100): the box covers the columns 10-19 of the rows 0-4.
  const target = box(150, 175, 50, 25);
  for (const [label, fixture, expected] of cases) {
    const palette = palettes[label];
    const image: ImageFixture = palette
      ? {
          bytes: fixture.bytes,
          dict: (context) => ({
            ...(fixture.dict as Record<string, unknown>),
            ColorSpace: context.obj([
              "Indexed",
              palette[0],
              5,
              PDFHexString.of(Buffer.from(palette[1]).toString("hex")),
            ] as never),
          }),
        }
      : fixture;
    const input = await imagePdf(image, [[100, 0, 0, 100, 100, 100]]);
    const result = await redact(input, [{ page: 1, boxes: [target] }]);
    const listed = withPdfFile(result.bytes, listImages);
    assert.deepEqual(
      listed.map((entry) => [entry.color, entry.bpc, entry.enc]),
      [["rgb", 8, "image"]],
      label,
    );
    const [after] = extractImages(result.bytes);
    for (let pixel = 0; pixel < size * size; pixel += 1) {
      const [column, row] = [pixel % size, Math.floor(pixel / size)];
      const want = column >= 10 && row < 5 ? [255, 255, 255] : expected(pixel);
      assert.deepEqual(pixelOf(after, column, row), want, `${label} ${column},${row}`);
    }
  }
});

test("a 16-bit image under a box is refused with its sentence; clear of every box it is left alone", async () => {
  const input = await imagePdf(
    {
      bytes: new Uint8Array(8 * 8 * 2),
      dict: {
        Width: 8,
        Height: 8,
        BitsPerComponent: 16,
        ColorSpace: "DeviceGray",
      },
    },
    [[80, 0, 0, 80, 10, 10]],
  );
  assert.equal(
    await refusalOf(input, [{ page: 1, boxes: [box(20, 20, 10, 10)] }]),
    "Page 1 is unsupported: Image XObject /Im1 is unsupported: BitsPerComponent 16 is not supported by zez-aduz rectangle redaction yet.",
  );
  const clear = await redact(input, [{ page: 1, boxes: [box(200, 200, 10, 10)] }]);
  assert.deepEqual(
    withPdfFile(clear.bytes, listImages).map((entry) => entry.bpc),
    [16],
  );
});

test("an image drawn twice keeps its old stream for the drawing clear of the box", async () => {
  const rgb = patternSamples(WIDTH, HEIGHT, 3);
  const input = await imagePdf(flateImage(rgb, WIDTH, HEIGHT, "DeviceRGB"), [PLACEMENT, [100, 0, 0, 75, 180, 180]]);
  const result = await redact(input, [{ page: 1, boxes: [TOP_LEFT_BOX] }]);
  const [first, second] = extractImages(result.bytes);
  assert.deepEqual(pixelOf(first, 0, 0), [255, 255, 255]);
  assert.deepEqual([...second.samples], [...rgb]);
});

/** The image XObjects the output's first page names, with their dictionaries, and qpdf's decoded data of each. */
async function outputImages(bytes: Uint8Array): Promise<{ dict: PDFDict; data: Uint8Array }[]> {
  const pdfDoc = await PDFDocument.load(bytes);
  const xObjects = pdfDoc
    .getPage(0)
    .node.lookup(PDFName.of("Resources"), PDFDict)
    .lookup(PDFName.of("XObject"), PDFDict);
  return xObjects.keys().map((key) => {
    const ref = xObjects.get(key) as PDFRef;
    const data = withPdfFile(bytes, (path) =>
      execFileSync("qpdf", [
        `--show-object=${ref.objectNumber},${ref.generationNumber}`,
        "--filtered-stream-data",
        path,
      ]),
    );
    return { dict: (pdfDoc.context.lookup(ref) as PDFRawStream).dict, data: new Uint8Array(data) };
  });
}

test("masks: a colour-key image is blanked with its fill and keeps /Mask; stencil bits take the blank bit; soft masks turn opaque", async () => {
  // 16 x 8 pixels drawn 160 x 80 at (0, 0): the box covers the columns 0-7 of the rows 0-3.
  const placement: Matrix6 = [160, 0, 0, 80, 0, 0];
  const target = box(0, 40, 80, 40);
  const covered = (pixel: number) => pixel % 16 < 8 && Math.floor(pixel / 16) < 4;
  const gray = patternSamples(16, 8, 1);

  const keyed = await imagePdf(flateImage(gray, 16, 8, "DeviceGray", { Mask: [250, 255] }), [placement]);
  const [keyedImage] = await outputImages((await redact(keyed, [{ page: 1, boxes: [target] }])).bytes);
  assert.deepEqual(keyedImage.dict.lookup(PDFName.of("Mask"), PDFArray).asArray().map(String), ["250", "255"]);
  assert.deepEqual(
    [...keyedImage.data],
    [...gray].map((value, pixel) => (covered(pixel) ? 249 : value)),
  );

  const stencilBits = Uint8Array.from({ length: 16 }, (_, index) => (index * 37) & 0x55);
  const stencil = await imagePdf(
    {
      bytes: deflate(stencilBits),
      dict: {
        Width: 16,
        Height: 8,
        BitsPerComponent: 1,
        ImageMask: true,
        Decode: [1, 0],
        Filter: "FlateDecode",
      },
    },
    [placement],
  );
  const [stencilImage] = await outputImages((await redact(stencil, [{ page: 1, boxes: [target] }])).bytes);
  assert.deepEqual(stencilImage.dict.lookup(PDFName.of("Decode"), PDFArray).asArray().map(String), ["1", "0"]);
  // Each row is two bytes; the first byte of rows 0-3 holds the covered columns.
  assert.deepEqual(
    [...stencilImage.data],
    [...stencilBits].map((value, index) => (index % 2 === 0 && index < 8 ? 0xff : value)),
  );

  const alpha = patternSamples(16, 8, 1).map((value) => value % 200);
  const softMasked = await imagePdf(
    {
      bytes: deflate(gray),
      dict: (context) => ({
        Width: 16,
        Height: 8,
        BitsPerComponent: 8,
        ColorSpace: "DeviceGray",
        Filter: "FlateDecode",
        SMask: context.register(
          context.stream(deflate(alpha), {
            Type: "XObject",
            Subtype: "Image",
            Width: 16,
            Height: 8,
            BitsPerComponent: 8,
            ColorSpace: "DeviceGray",
            Filter: "FlateDecode",
          }),
        ),
      }),
    },
    [placement],
  );
  const [image, mask] = extractImages((await redact(softMasked, [{ page: 1, boxes: [target] }])).bytes);
  // pdfimages may write gray samples as PPM: the first channel of each pixel is the gray value.
  const grayOf = (extracted: ExtractedImage) => gray.map((_, pixel) => extracted.samples[pixel * extracted.channels]);
  assert.deepEqual(
    [...grayOf(image)],
    [...gray].map((value, pixel) => (covered(pixel) ? 255 : value)),
  );
  assert.deepEqual(
    [...grayOf(mask)],
    [...alpha].map((value, pixel) => (covered(pixel) ? 255 : value)),
  );
});

test("an RGB JPEG whose /Decode inverts is inverted once: the new image shows the drawn colours without a /Decode", async () => {
  const jpeg = jpegOf(patternSamples(WIDTH, HEIGHT, 3), WIDTH, HEIGHT);
  const decoded = decode(jpeg, { useTArray: true, formatAsRGBA: false }).data;
  const input = await imagePdf(
    {
      bytes: jpeg,
      dict: {
        Width: WIDTH,
        Height: HEIGHT,
        BitsPerComponent: 8,
        ColorSpace: "DeviceRGB",
        Filter: "DCTDecode",
        Decode: [1, 0, 1, 0, 1, 0],
      },
    },
    [PLACEMENT],
  );
  const result = await redact(input, [{ page: 1, boxes: [TOP_LEFT_BOX] }]);
  const [image] = await outputImages(result.bytes);
  assert.equal(image.dict.has(PDFName.of("Decode")), false);
  for (let row = 0; row < HEIGHT; row += 1) {
    for (let column = 0; column < WIDTH; column += 1) {
      const at = (row * WIDTH + column) * 3;
      const got = [...image.data.subarray(at, at + 3)];
      if (isCovered(column, row)) assert.deepEqual(got, [255, 255, 255]);
      else
        assert.deepEqual(
          got,
          [...decoded.subarray(at, at + 3)].map((value) => 255 - value),
          `${column},${row}`,
        );
    }
  }
});

test("samples that do not match the dictionary end the call with their sentence, and nothing is answered", async () => {
  const rgb = patternSamples(WIDTH, HEIGHT, 3);
  const jpeg = jpegOf(rgb, WIDTH, HEIGHT);
  const jpegDict = (width: number, height: number) => ({
    Width: width,
    Height: height,
    BitsPerComponent: 8,
    ColorSpace: "DeviceRGB",
    Filter: "DCTDecode",
  });
  const cases: [string, ImageFixture, string][] = [
    // A frame with more pixels than the dictionary stops at its header, before its samples are allocated.
    [
      "JPEG larger than its dictionary",
      { bytes: jpeg, dict: jpegDict(20, 15) },
      "Image XObject /Im1 decoded to unexpected dimensions during zez-aduz rectangle redaction.",
    ],
    [
      "JPEG smaller than its dictionary",
      { bytes: jpeg, dict: jpegDict(80, 30) },
      "Image XObject /Im1 decoded to unexpected dimensions during zez-aduz rectangle redaction.",
    ],
    [
      "not a JPEG",
      { bytes: Uint8Array.of(1, 2, 3, 4), dict: jpegDict(WIDTH, HEIGHT) },
      "Image XObject /Im1 could not be decoded as JPEG for zez-aduz rectangle redaction: ",
    ],
    [
      "short Flate samples",
      flateImage(rgb.subarray(0, 3000), WIDTH, HEIGHT, "DeviceRGB"),
      "Image XObject /Im1 decoded to 3000 bytes; expected 3600 for zez-aduz rectangle redaction.",
    ],
    [
      "short stencil",
      {
        bytes: deflate(new Uint8Array(10)),
        dict: {
          Width: 16,
          Height: 8,
          BitsPerComponent: 1,
          ImageMask: true,
          Filter: "FlateDecode",
        },
      },
      "ImageMask XObject /Im1 decoded to 10 bytes; expected 16 for zez-aduz rectangle redaction.",
    ],
  ];
  for (const [label, fixture, sentence] of cases) {
    const message = await refusalOf(await imagePdf(fixture, [PLACEMENT]), [{ page: 1, boxes: [TOP_LEFT_BOX] }]);
    assert.ok(message.startsWith(sentence), `${label}: ${message}`);
  }
});
