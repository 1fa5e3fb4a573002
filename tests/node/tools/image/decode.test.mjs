// Picture files are told apart by their first bytes: PNG and JPEG
// signatures, everything else re-encoded; and data URLs carry the bytes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { bytesToDataUrl, sniffPictureKind } from "../../../../public/js/tools/image/decode.js";

const fixture = (path) => new Uint8Array(readFileSync(new URL(`../../../fixtures/${path}`, import.meta.url)));

test("PNG and JPEG are known by their signatures, names play no part", () => {
  const cases = [
    ["documents/green-200x100.png", "png"],
    ["documents/photo-orientation-6.jpg", "jpeg"],
    ["tools/picture.gif", "other"],
    ["tools/picture.webp", "other"],
    ["tools/picture.bmp", "other"],
  ];
  for (const [path, kind] of cases) assert.equal(sniffPictureKind(fixture(path)), kind, path);
  // A PNG signature cut short is no PNG.
  assert.equal(sniffPictureKind(Uint8Array.of(0x89, 0x50, 0x4e, 0x47)), "other");
});

test("a data URL holds the bytes in base64, also past one chunk", () => {
  const bytes = new Uint8Array(0x8000 * 2 + 5).map((_, index) => index % 251);
  const url = bytesToDataUrl(bytes, "image/png");
  assert.ok(url.startsWith("data:image/png;base64,"));
  assert.deepEqual(new Uint8Array(Buffer.from(url.split(",")[1], "base64")), bytes);
});
