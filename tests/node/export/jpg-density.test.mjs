// The resolution a page image states: a canvas encoder's JFIF header (no
// density) gets 150 dots per inch, a JPEG without a JFIF header gets one,
// and exiftool-free readers (ImageMagick's identify) read the density back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { withJfifDensity } from "../../../public/js/export/jpg-density.js";
import { writeScratch } from "./support.mjs";

const require = createRequire(import.meta.url);
const { createCanvas } = require("@napi-rs/canvas");
const jpeg = require("jpeg-js");

// A 40 x 30 JPEG from the native canvas encoder, as the webview's would make it.
function canvasJpeg() {
  const canvas = createCanvas(40, 30);
  const context = canvas.getContext("2d");
  context.fillStyle = "#3366cc";
  context.fillRect(0, 0, 40, 30);
  return new Uint8Array(canvas.toBuffer("image/jpeg", 90));
}

// The same picture without its APP0 segment.
function withoutApp0(bytes) {
  assert.deepEqual([...bytes.subarray(2, 4)], [0xff, 0xe0]);
  const length = (bytes[4] << 8) | bytes[5];
  return new Uint8Array([...bytes.subarray(0, 2), ...bytes.subarray(4 + length)]);
}

const identify = (bytes) =>
  execFileSync("identify", ["-format", "%x %y %U %w %h", writeScratch(bytes, "density.jpg")], { encoding: "utf8" });

for (const [name, input] of [
  ["a canvas encoder's JPEG", canvasJpeg()],
  ["a JPEG without a JFIF header", withoutApp0(canvasJpeg())],
]) {
  test(`${name} states 150 dpi and keeps its picture`, () => {
    const before = input.slice();
    const out = withJfifDensity(input, 150);
    assert.deepEqual(input, before, "the input is not changed");
    assert.equal(identify(out), "150 150 PixelsPerInch 40 30");
    const [a, b] = [jpeg.decode(input), jpeg.decode(out)];
    assert.deepEqual([b.width, b.height], [40, 30]);
    assert.deepEqual(b.data, a.data);
  });
}

test("bytes that are not a JPEG come back as they are", () => {
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.equal(withJfifDensity(png, 150), png);
});
