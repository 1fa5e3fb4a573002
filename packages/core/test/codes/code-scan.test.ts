// Code scanning on images drawn here: QR modules from the qrcode library's
// matrix, CODE128 bars from JsBarcode's encoding. zbarimg reads the same
// image as the independent judge of the texts.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";
import JsBarcode from "jsbarcode";
import QRCode from "qrcode";
import { luminanceOf, paddedBounds, scanImageDataForCodes } from "../../src/codes/code-scan";

const WHITE = 255;

function blankImage(width: number, height: number) {
  return { width, height, data: new Uint8ClampedArray(width * height * 4).fill(WHITE) };
}

function fillRect(image: ReturnType<typeof blankImage>, x: number, y: number, w: number, h: number, value = 0) {
  for (let row = y; row < y + h; row += 1) {
    for (let column = x; column < x + w; column += 1) {
      const at = (row * image.width + column) * 4;
      image.data[at] = value;
      image.data[at + 1] = value;
      image.data[at + 2] = value;
    }
  }
}

function drawQr(image: ReturnType<typeof blankImage>, text: string, x: number, y: number, scale: number) {
  const { modules } = QRCode.create(text, { errorCorrectionLevel: "M" });
  for (let row = 0; row < modules.size; row += 1) {
    for (let column = 0; column < modules.size; column += 1) {
      if (modules.get(row, column)) fillRect(image, x + column * scale, y + row * scale, scale, scale);
    }
  }
  return modules.size * scale;
}

function drawCode128(
  image: ReturnType<typeof blankImage>,
  text: string,
  x: number,
  y: number,
  bar: number,
  height: number,
) {
  const target: { encodings?: Array<{ data: string }> } = {};
  JsBarcode(target, text, { format: "CODE128" });
  const bits = target.encodings!.map((encoding) => encoding.data).join("");
  [...bits].forEach((bit, index) => {
    if (bit === "1") fillRect(image, x + index * bar, y, bar, height);
  });
  return bits.length * bar;
}

function zbarTexts(image: ReturnType<typeof blankImage>): string[] {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-codes-"));
  try {
    // A binary PPM: RGB samples after a short text header.
    const rgb = Buffer.alloc(image.width * image.height * 3);
    for (let pixel = 0; pixel < image.width * image.height; pixel += 1) {
      rgb[pixel * 3] = image.data[pixel * 4];
      rgb[pixel * 3 + 1] = image.data[pixel * 4 + 1];
      rgb[pixel * 3 + 2] = image.data[pixel * 4 + 2];
    }
    const file = join(folder, "codes.ppm");
    writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${image.width} ${image.height}\n255\n`, "latin1"), rgb]));
    const out = execFileSync(
      "zbarimg",
      ["--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", "-Scode128.enable", file],
      { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] },
    );
    return out.split("\n").filter((line) => line !== "");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const QR_TEXT = "https://example.org/invoice?id=42";
const BAR_TEXT = "QS-2026-0042";

function pageImage() {
  const image = blankImage(900, 700);
  drawQr(image, QR_TEXT, 40, 40, 6);
  // Not beside the first on the same rows: ZXing's detector then pairs
  // finder patterns of both codes and finds neither.
  drawQr(image, QR_TEXT, 520, 260, 6);
  drawCode128(image, BAR_TEXT, 60, 540, 3, 120);
  return image;
}

describe("scanning an image for codes", () => {
  test("one QR code drawn twice and a CODE128 barcode: three codes with the texts zbarimg reads", () => {
    const image = pageImage();
    const codes = scanImageDataForCodes(image);
    assert.deepEqual(codes.map((code) => code.text).sort(), zbarTexts(image).sort());
    assert.deepEqual(codes.map((code) => `${code.format} ${code.text}`).sort(), [
      `CODE_128 ${BAR_TEXT}`,
      `QR_CODE ${QR_TEXT}`,
      `QR_CODE ${QR_TEXT}`,
    ]);
    // The two QR codes are found at their own places, and the barcode's bounds cover its bars' full height.
    const qrLefts = codes
      .filter((code) => code.format === "QR_CODE")
      .map((code) => code.bounds[0])
      .sort();
    assert.ok(qrLefts[0] < 0.3 && qrLefts[1] > 0.5, JSON.stringify(qrLefts));
    const [, barTop, , barHeight] = codes.find((code) => code.format === "CODE_128")!.bounds;
    assert.ok(barTop * 700 <= 540 && (barTop + barHeight) * 700 >= 660, JSON.stringify({ barTop, barHeight }));
    for (const code of codes) {
      const [x, y, w, h] = code.bounds;
      assert.ok(x >= 0 && y >= 0 && x + w <= 1 + 1e-9 && y + h <= 1 + 1e-9, JSON.stringify(code.bounds));
      for (const [px, py] of code.points) assert.ok(px >= x && px <= x + w && py >= y && py <= y + h);
    }
  });

  test("maxCodes stops the scan early, and an empty page has none", () => {
    assert.equal(scanImageDataForCodes(pageImage(), { maxCodes: 1 }).length, 1);
    assert.deepEqual(scanImageDataForCodes(blankImage(200, 150)), []);
  });

  test("luminance weighs red, green and blue 306, 601 and 117 over 1024", () => {
    const image = {
      width: 3,
      height: 1,
      data: new Uint8ClampedArray([255, 0, 0, 255, 0, 255, 0, 255, 10, 20, 30, 255]),
    };
    assert.deepEqual(
      [...luminanceOf(image)],
      [(306 * 255) >> 10, (601 * 255) >> 10, (306 * 10 + 601 * 20 + 117 * 30) >> 10],
    );
  });

  test("bounds are the points' box widened by the padding and clamped to the image", () => {
    // 1000 x 500: padding max(6, round(0.02 x 500)) = 10 px.
    assert.deepEqual(
      paddedBounds(
        [
          [100, 100],
          [200, 50],
          [150, 200],
        ],
        1000,
        500,
      ),
      [90 / 1000, 40 / 500, 120 / 1000, 170 / 500],
    );
    // 200 x 100: padding 6 px; clamped at the top left.
    assert.deepEqual(
      paddedBounds(
        [
          [2, 3],
          [20, 30],
        ],
        200,
        100,
      ),
      [0, 0, 26 / 200, 36 / 100],
    );
    assert.deepEqual(paddedBounds([], 200, 100), [0, 0, 1, 1]);
  });

  test("images without pixels, with short data or beyond the size limit are refused before any work", () => {
    assert.throws(() => scanImageDataForCodes({ width: 0, height: 10, data: new Uint8ClampedArray(0) }), /no pixels/);
    assert.throws(() => scanImageDataForCodes({ width: 10, height: 10, data: new Uint8ClampedArray(10) }), /shorter/);
    assert.throws(
      () => scanImageDataForCodes({ width: 100_000, height: 100_000, data: new Uint8ClampedArray(4) }),
      /too large/,
    );
  });
});
