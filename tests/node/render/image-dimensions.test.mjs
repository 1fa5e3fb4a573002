// The picture import reads an image's size from its header before decoding
// it: real files of every format it reads give their true size, and headers
// that declare enormous pictures are refused with a message.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  importSizeRefusal,
  MAX_IMPORT_IMAGE_PIXELS,
  readImageDimensions,
} from "../../../public/js/render/image-dimensions.js";
import { PDFJS_DOCUMENT_ASSET_OPTIONS } from "../../../public/js/render/pdfjs-setup.js";

test("the header size of files made by ImageMagick matches their real size", () => {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-dims-"));
  try {
    for (const format of ["png", "jpg", "gif", "bmp", "webp"]) {
      const file = join(folder, `picture.${format}`);
      // Metadata before the frame, as cameras write it.
      execFileSync("convert", ["-size", "37x23", "xc:#336699", "-set", "comment", "x".repeat(4000), file]);
      assert.deepEqual(readImageDimensions(new Uint8Array(readFileSync(file))), { width: 37, height: 23 }, format);
    }
    // Lossless WebP has its own header.
    const lossless = join(folder, "lossless.webp");
    execFileSync("convert", ["-size", "300x5", "xc:red", "-define", "webp:lossless=true", lossless]);
    assert.deepEqual(readImageDimensions(new Uint8Array(readFileSync(lossless))), { width: 300, height: 5 });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

// Headers only: what a decompression bomb declares before its data.
function pngHeader(width, height) {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  return bytes;
}

function jpegHeader(width, height) {
  const app1 = new Uint8Array(4 + 60000).fill(0x41);
  app1.set([0xff, 0xe1, (60002 >> 8) & 0xff, 60002 & 0xff]);
  const sof = [0xff, 0xc2, 0, 11, 8, height >> 8, height & 0xff, width >> 8, width & 0xff, 1, 1, 0x11, 0];
  return new Uint8Array([0xff, 0xd8, ...app1, ...sof]);
}

test("headers declaring more pixels than the rendering library draws are refused before any decoding", () => {
  const cases = [
    ["PNG", pngHeader(20000, 20000), 20000, 20000],
    ["progressive JPEG after 60 KB of metadata", jpegHeader(60000, 60000), 60000, 60000],
  ];
  for (const [name, header, width, height] of cases) {
    assert.deepEqual(readImageDimensions(header), { width, height }, name);
    assert.equal(
      importSizeRefusal(width, height, "bomb.img"),
      `The image bomb.img is ${width} x ${height} pixels (${Math.round((width * height) / 1e6)} megapixels); ` +
        "images above 67.1 megapixels cannot be imported.",
      name,
    );
  }
  // The limit is the one the rendering library applies to the images it draws.
  assert.equal(MAX_IMPORT_IMAGE_PIXELS, PDFJS_DOCUMENT_ASSET_OPTIONS.maxImageSize);
  assert.equal(importSizeRefusal(8192, 8192, "a.png"), null, "exactly the library's limit may be imported");
  assert.equal(
    importSizeRefusal(10000, 10000, "photo.png"),
    "The image photo.png is 10000 x 10000 pixels (100 megapixels); images above 67.1 megapixels cannot be imported.",
  );
  assert.notEqual(importSizeRefusal(8193, 8192, "a.png"), null);
  // Unknown formats and cut headers give no size (the decoded size is then checked).
  for (const bytes of [
    new Uint8Array([1, 2, 3]),
    pngHeader(5, 5).subarray(0, 20),
    new Uint8Array([0xff, 0xd8, 0xff, 0xe1, 0, 1]),
  ]) {
    assert.equal(readImageDimensions(bytes), null);
  }
});
