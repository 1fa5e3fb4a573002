// Light is lossless: at level "low" a CMYK JPEG keeps its stream byte for
// byte and an indexed Flate image keeps every sample, judged by pdfimages
// on the input and the output; Medium does re-encode the indexed image,
// so the fixture is one the image step would take.

import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
import { runTool } from "../support";
import { indexedImagePdf } from "../../../../../tests/fixtures/optimize/indexed-image.mjs";

const JPEG_FOLDER = join(import.meta.dirname, "../../../../../tests/fixtures/optimize/jpeg-colour");

/** pdfimages' listing row of the first image: [type, colour, components, encoding]. */
function listing(path: string): string[] {
  const fields = runTool("pdfimages", ["-list", path]).split("\n")[2].trim().split(/\s+/);
  return [fields[2], fields[5], fields[6], fields[8]];
}

/** Every file pdfimages writes for the PDF `bytes` with `flags` ("-all": stored streams; none: decoded samples). */
function extracted(bytes: Uint8Array, flags: string[]): Map<string, Buffer> {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-light-"));
  try {
    const path = join(folder, "in.pdf");
    writeFileSync(path, bytes);
    runTool("pdfimages", [...flags, path, join(folder, "img")]);
    const files = readdirSync(folder).filter((name) => name.startsWith("img"));
    return new Map(files.map((name) => [name, readFileSync(join(folder, name))]));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

function listingOf(bytes: Uint8Array): string[] {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-light-"));
  try {
    const path = join(folder, "in.pdf");
    writeFileSync(path, bytes);
    return listing(path);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const FIXTURES: Array<[string, () => Uint8Array, string[]]> = [
  ["a CMYK JPEG", () => new Uint8Array(readFileSync(join(JPEG_FOLDER, "cmyk.pdf"))), ["image", "cmyk", "4", "jpeg"]],
  ["an indexed Flate image", indexedImagePdf, ["image", "index", "1", "image"]],
];

describe("Light keeps every image sample", () => {
  for (const [name, build, listed] of FIXTURES) {
    test(`${name} at low: the same stream and the same samples`, async () => {
      const input = build();
      const { bytes } = await optimizePdfStructurally(input, { level: "low", allowLargerOutput: true });
      assert.deepEqual(listingOf(input), listed);
      assert.deepEqual(listingOf(bytes), listed);
      for (const flags of [[], ["-all"]]) {
        const before = extracted(input, flags);
        const after = extracted(bytes, flags);
        assert.ok(before.size > 0, "pdfimages wrote the input's image");
        assert.deepEqual([...after.keys()], [...before.keys()]);
        for (const [file, data] of before) assert.ok(data.equals(after.get(file)!), `${name}: ${file} differs`);
      }
    });
  }

  test("the indexed image is one Medium re-encodes", async () => {
    const { bytes } = await optimizePdfStructurally(indexedImagePdf(), { level: "medium", allowLargerOutput: true });
    assert.deepEqual(listingOf(bytes).slice(3), ["jpeg"]);
  });
});
