// The check of a file's streams before the rendering library reads it: a
// font program, an image or a form past the bound refuses the file with a
// sentence naming the kind and the bound; the pages' content and the
// object streams are left to their own bounds; a file the reader cannot
// read passes on. The built files are checked by qpdf, which no one here wrote.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { deflateSync } from "node:zlib";
import { precheckStreams } from "../../../packages/core/src/encryption/stream-precheck.ts";
import {
  decompressionBomb,
  objectStreamBomb,
  streamObject,
  writePdf,
  zerosZlibStream,
} from "../../fixtures/hostile/hostile-documents.mjs";
import { fontProgramBomb, fontProgramControl } from "../../fixtures/hostile/font-program-bomb.mjs";
import { writeScratch } from "../export/support.mjs";

const MEBIBYTE = 1024 * 1024;

function qpdfAccepts(bytes) {
  const run = spawnSync("qpdf", ["--check", writeScratch(bytes, "precheck.pdf")], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stdout + run.stderr);
}

// A one-page document that also draws an XObject of `dict` whose data inflates to `inflated` zeros, twice deflated.
function xobjectDocument(dict, inflated) {
  const data = deflateSync(zerosZlibStream(inflated));
  return writePdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X1 5 0 R >> >> " +
      "/Contents 4 0 R >>",
    streamObject("", new TextEncoder().encode("q 100 0 0 100 72 72 cm /X1 Do Q")),
    streamObject(`${dict} /Filter [/FlateDecode /FlateDecode]`, data),
  ]).bytes;
}

const BOUND = 2 * MEBIBYTE;
const CASES = [
  {
    name: "a font program past the bound",
    bytes: () => fontProgramBomb({ inflatedBytes: 4 * MEBIBYTE }),
    sentence: "A font program in the file inflates to more than 2 MiB; it is not read.",
  },
  { name: "the font control within it", bytes: () => fontProgramControl(), sentence: null },
  {
    name: "an image past the bound",
    bytes: () =>
      xobjectDocument(
        "/Type /XObject /Subtype /Image /Width 2048 /Height 2048 /ColorSpace /DeviceGray /BitsPerComponent 8",
        4 * MEBIBYTE,
      ),
    sentence: "An image in the file inflates to more than 2 MiB; it is not read.",
  },
  // The rendering library reads an image's declared rows only: 512 x 512 grey is 256 KiB.
  {
    name: "an image whose data passes the bound but whose declared rows fit it",
    bytes: () =>
      xobjectDocument(
        "/Type /XObject /Subtype /Image /Width 512 /Height 512 /ColorSpace /DeviceGray /BitsPerComponent 8",
        4 * MEBIBYTE,
      ),
    sentence: null,
  },
  {
    name: "an image of a colour space that cannot be told, probed",
    bytes: () =>
      xobjectDocument(
        "/Type /XObject /Subtype /Image /Width 512 /Height 512 /ColorSpace /Unknown /BitsPerComponent 8",
        4 * MEBIBYTE,
      ),
    sentence: "An image in the file inflates to more than 2 MiB; it is not read.",
  },
  {
    name: "an image of many DeviceN colorants, declared past the bound",
    bytes: () =>
      xobjectDocument(
        `/Type /XObject /Subtype /Image /Width 512 /Height 512 /BitsPerComponent 8 ` +
          `/ColorSpace [/DeviceN [${"/C ".repeat(16)}] /DeviceGray 9 0 R]`,
        4 * MEBIBYTE,
      ),
    sentence: "An image in the file inflates to more than 2 MiB; it is not read.",
  },
  {
    name: "a form XObject past the bound",
    bytes: () => xobjectDocument("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", 3 * MEBIBYTE),
    sentence: "A form XObject in the file inflates to more than 2 MiB; it is not read.",
  },
  {
    name: "a form XObject just within the bound",
    bytes: () => xobjectDocument("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", 2 * MEBIBYTE),
    sentence: null,
  },
  // Page 2's content is left to the page render's bound: that page fails alone.
  {
    name: "a page's content past the bound",
    bytes: () => decompressionBomb({ inflatedBytes: 4 * MEBIBYTE }),
    sentence: null,
  },
  // Object streams are read within the readers' budget of their own, which refuses the file.
  {
    name: "an object stream past the bound",
    bytes: () => objectStreamBomb({ inflatedBytes: 4 * MEBIBYTE }),
    sentence: null,
  },
  { name: "a file the reader cannot read", bytes: () => new TextEncoder().encode("%PDF-1.7\nnothing"), sentence: null },
];

for (const { name, bytes, sentence } of CASES) {
  test(`precheckStreams: ${name}`, () => {
    const file = bytes();
    if (file.length > 100) qpdfAccepts(file);
    const check = precheckStreams(file, BOUND);
    assert.equal(check.over, sentence !== null);
    if (sentence) assert.equal(check.sentence, sentence);
  });
}

test("precheckStreams: the 1 GiB font bomb is refused at the decoding bound, within its memory", () => {
  const bomb = fontProgramBomb();
  assert.ok(bomb.length < 5 * 1024, `${bomb.length} bytes`);
  const rssBefore = process.memoryUsage().rss;
  const check = precheckStreams(bomb);
  assert.deepEqual(check, {
    over: true,
    object: 7,
    sentence: "A font program in the file inflates to more than 256 MiB; it is not read.",
  });
  // Only the inner zlib stream (about a megabyte) is kept; the last stage is counted.
  assert.ok(process.memoryUsage().rss - rssBefore < 128 * MEBIBYTE);
});
