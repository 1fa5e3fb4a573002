// The image extraction core on documents that pdf.js reads here, judged by
// poppler's pdfimages: its occurrence rows and its decoded pixels.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import {
  extractDecodedImages,
  hashBytes,
  imageFingerprint,
  type ImageOperatorCodes,
  type ImagePage,
} from "../../src/conversions/image-extraction";
// @ts-expect-error: a plain script module of the test fixtures
import { imageDocument } from "../../../../tests/fixtures/conversions/image-documents.mjs";

const require = createRequire(import.meta.url);
const { PNG } = require("pngjs");
const OPS = pdfjs.OPS as unknown as ImageOperatorCodes;
const folder = mkdtempSync(join(tmpdir(), "quillspan-images-"));
after(() => rmSync(folder, { recursive: true, force: true }));

let fixture: Uint8Array | null = null;
async function fixtureBytes(): Promise<Uint8Array> {
  if (!fixture) {
    fixture = (await imageDocument()) as Uint8Array;
    writeFileSync(join(folder, "images.pdf"), fixture);
  }
  return fixture;
}

async function withDocument<T>(bytes: Uint8Array, run: (document: pdfjs.PDFDocumentProxy) => Promise<T>): Promise<T> {
  const document = await pdfjs.getDocument({ data: bytes.slice(), verbosity: 0, isEvalSupported: false }).promise;
  try {
    return await run(document);
  } finally {
    await document.destroy();
  }
}

interface ListedImage {
  page: number;
  type: string;
  width: number;
  height: number;
  object: string;
}

function pdfimagesList(path: string): ListedImage[] {
  const text = execFileSync("pdfimages", ["-list", path], { encoding: "utf8" });
  return text
    .split("\n")
    .slice(2)
    .filter((line) => line.trim() !== "")
    .map((line) => {
      const cells = line.trim().split(/\s+/);
      return {
        page: Number(cells[0]),
        type: cells[2],
        width: Number(cells[3]),
        height: Number(cells[4]),
        object: cells[10],
      };
    });
}

// pdfimages -png output in order, decoded to RGBA (gray widened).
function pdfimagesPixels(path: string): Array<{ width: number; height: number; rgba: Uint8Array; gray: boolean }> {
  const out = mkdtempSync(join(folder, "png-"));
  execFileSync("pdfimages", ["-png", path, join(out, "img")]);
  return readdirSync(out)
    .sort()
    .map((name) => {
      const bytes = readFileSync(join(out, name));
      const png = PNG.sync.read(bytes);
      return { width: png.width, height: png.height, rgba: new Uint8Array(png.data), gray: bytes[25] === 0 };
    });
}

// The decoded image's pixels as RGBA (3 or 4 bytes per pixel).
function decodedRgba(image: { width?: number; height?: number; data?: ArrayLike<number> | null }): Uint8Array {
  const count = (image.width ?? 0) * (image.height ?? 0);
  const data = image.data!;
  const stride = data.length / count;
  assert.ok(stride === 3 || stride === 4, `unexpected layout of ${data.length} bytes for ${count} pixels`);
  const rgba = new Uint8Array(count * 4);
  for (let i = 0; i < count; i++) {
    rgba[i * 4] = data[i * stride];
    rgba[i * 4 + 1] = data[i * stride + 1];
    rgba[i * 4 + 2] = data[i * stride + 2];
    rgba[i * 4 + 3] = stride === 4 ? data[i * stride + 3] : 255;
  }
  return rgba;
}

describe("fingerprints", () => {
  test("FNV-1a matches its published values and is written as count and lower-case hex", () => {
    // Published 32-bit FNV-1a values: "" 811c9dc5, "a" e40c292c, "foobar" bf9cf968.
    assert.equal(hashBytes([]), "0:811c9dc5");
    assert.equal(hashBytes([0x61]), "1:e40c292c");
    assert.equal(hashBytes(Buffer.from("foobar")), "6:bf9cf968");
    // No leading zeros: a hash below 0x10000000 keeps its own digits only.
    const small = hashBytes(Buffer.from("k"));
    assert.match(small, /^1:[1-9a-f][0-9a-f]*$/);
  });

  test("pixels, else an object id for a bitmap, else none", () => {
    assert.equal(
      imageFingerprint({ width: 2, height: 1, data: [1, 2, 3, 4, 5, 6] }, "img_1"),
      "pixels:2x1:6:" + hashBytes([1, 2, 3, 4, 5, 6]).split(":")[1],
    );
    assert.equal(imageFingerprint({ width: 2, height: 1, bitmap: {} }, "img_1"), "object:img_1");
    assert.equal(imageFingerprint({ width: 2, height: 1, bitmap: {} }, null), null);
  });
});

describe("extraction from pdf.js pages", () => {
  test("every paint is counted as pdfimages lists it; the drawn-three-times PNG is kept once", async () => {
    const bytes = await fixtureBytes();
    const listed = pdfimagesList(join(folder, "images.pdf")).filter((row) => row.type === "image");
    const result = await withDocument(bytes, (document) =>
      extractDecodedImages((n) => document.getPage(n) as unknown as Promise<ImagePage>, [1, 2, 3], OPS),
    );
    assert.equal(result.found, listed.length);
    assert.equal(result.duplicates, 2);
    assert.equal(result.skipped, 0, result.warnings.join("\n"));
    assert.deepEqual(
      result.images.map(({ pageNum, index, source, image }) => [pageNum, index, source, image.width, image.height]),
      [
        [1, 1, "xobject", 40, 30],
        [1, 2, "xobject", 20, 20],
        [1, 3, "xobject", 64, 48],
        [2, 1, "xobject", 8, 8],
        [2, 2, "inline", 4, 2],
      ],
    );
    // Without de-duplication every occurrence is kept and indices run on.
    const all = await withDocument(bytes, (document) =>
      extractDecodedImages((n) => document.getPage(n) as unknown as Promise<ImagePage>, [1], OPS, {
        deduplicate: false,
      }),
    );
    assert.deepEqual(
      all.images.map((entry) => entry.index),
      [1, 2, 3, 4, 5],
    );
    assert.equal(all.duplicates, 0);
  });

  test("decoded pixels equal poppler's: Flate exact, alpha against the soft mask, JPEG within 2 %", async () => {
    const bytes = await fixtureBytes();
    const theirs = pdfimagesPixels(join(folder, "images.pdf"));
    // pdfimages order: 3 x opaque PNG, alpha PNG colour, its soft mask, JPEG, ...
    const [opaque, , , alphaColour, alphaMask, photo] = theirs;
    const result = await withDocument(bytes, (document) =>
      extractDecodedImages((n) => document.getPage(n) as unknown as Promise<ImagePage>, [1], OPS),
    );
    const [mine, withAlpha, jpeg] = result.images.map((entry) => decodedRgba(entry.image));
    assert.deepEqual(mine, opaque.rgba);
    for (let i = 0; i < withAlpha.length; i += 4) {
      assert.equal(withAlpha[i + 3], alphaMask.rgba[i], `alpha of pixel ${i / 4}`);
      if (withAlpha[i + 3] === 255)
        assert.deepEqual([...withAlpha.slice(i, i + 3)], [...alphaColour.rgba.slice(i, i + 3)]);
    }
    let differing = 0;
    for (let i = 0; i < jpeg.length; i++)
      if ((i & 3) !== 3 && Math.abs(jpeg[i] - photo.rgba[i]) > 0.02 * 255) differing++;
    assert.ok(differing <= 0.02 * ((jpeg.length * 3) / 4), `${differing} JPEG samples differ by more than 2 %`);
  });

  test("each page's images are handed over before the next page is read, and the page is cleaned up", async () => {
    const bytes = await fixtureBytes();
    const events: string[] = [];
    const result = await withDocument(bytes, (document) =>
      extractDecodedImages(
        async (n) => {
          events.push(`read ${n}`);
          const page = await document.getPage(n);
          const cleanup = page.cleanup.bind(page);
          return Object.assign(page, {
            cleanup: () => {
              events.push(`cleanup ${n}`);
              return cleanup();
            },
          }) as unknown as ImagePage;
        },
        [1, 2],
        OPS,
        {
          afterPage: async (images) => {
            events.push(`encode ${images.length}`);
            return images.map((entry) => `${entry.pageNum}/${entry.index}`);
          },
        },
      ),
    );
    assert.deepEqual(events, ["read 1", "encode 3", "cleanup 1", "read 2", "encode 2", "cleanup 2"]);
    assert.deepEqual(result.images, ["1/1", "1/2", "1/3", "2/1", "2/2"]);
  });
});

describe("objects that fail or never arrive", () => {
  // A page with four image paints: a late object, one that never comes, one with no data, a global one.
  function fakePage(): ImagePage {
    const pixels = { width: 1, height: 1, data: new Uint8Array([9, 9, 9, 255]) };
    return {
      async getOperatorList() {
        return {
          fnArray: [
            OPS.paintImageXObject,
            OPS.paintImageXObject,
            OPS.paintImageXObject,
            OPS.paintImageXObject,
            OPS.paintImageXObject,
          ],
          argsArray: [["img_late"], ["img_never"], ["img_empty"], ["g_shared"], []],
        };
      },
      objs: {
        get(id: string, callback?: (value: unknown) => void) {
          if (id === "img_late")
            setTimeout(() => callback?.({ width: 1, height: 1, data: new Uint8Array([1, 2, 3, 255]) }), 30);
          if (id === "img_empty") callback?.({ width: 0, height: 3 });
          if (id === "g_shared") throw new Error("looked up in the page's objects");
          return undefined;
        },
      },
      commonObjs: {
        get(id: string, callback?: (value: unknown) => void) {
          if (id !== "g_shared") throw new Error(`no ${id}`);
          callback?.(pixels);
          return undefined;
        },
      },
    };
  }

  test("a page whose operator list fails is left out with the caller's sentence, or ends the run", async () => {
    const stuck = new Error("past the bound");
    const operatorList = async (pageNumber: number, page: ImagePage) => {
      if (pageNumber === 2) throw stuck;
      return page.getOperatorList();
    };
    const result = await extractDecodedImages(async () => fakePage(), [1, 2, 3], OPS, {
      timeoutMs: 50,
      operatorList,
      skipPage: (error, pageNumber) => (error === stuck ? `Page ${pageNumber} was left out.` : null),
    });
    assert.ok(result.warnings.includes("Page 2 was left out."), result.warnings.join("\n"));
    assert.deepEqual(
      [
        ...new Set(
          result.warnings.filter((line) => line.startsWith("Skipped")).map((line) => / on page (\d)/.exec(line)?.[1]),
        ),
      ],
      ["1", "3"],
    );
    await assert.rejects(
      extractDecodedImages(async () => fakePage(), [1, 2], OPS, { timeoutMs: 50, operatorList, skipPage: () => null }),
      { message: "past the bound" },
    );
  });

  test("a late object is waited for, one that never comes times out and the run goes on", async () => {
    const result = await extractDecodedImages(async () => fakePage(), [1, 2], OPS, { timeoutMs: 200 });
    assert.equal(result.found, 10);
    assert.deepEqual(result.warnings, [
      "Skipped image 2 on page 1: Timed out loading PDF image img_never.",
      "Skipped image 3 on page 1: PDF.js returned no usable image data.",
      "Skipped image 5 on page 1: PDF.js returned no usable image data.",
      "Skipped image 7 on page 2: Timed out loading PDF image img_never.",
      "Skipped image 8 on page 2: PDF.js returned no usable image data.",
      "Skipped image 10 on page 2: PDF.js returned no usable image data.",
    ]);
    // Page 2's late and global images repeat page 1's pixels: one set of fingerprints per call.
    assert.deepEqual(
      result.images.map((entry) => [entry.pageNum, entry.index, Array.from(entry.image.data!)]),
      [
        [1, 1, [1, 2, 3, 255]],
        [1, 2, [9, 9, 9, 255]],
      ],
    );
    assert.equal(result.duplicates, 2);
    assert.equal(result.skipped, 6);
  });
});
