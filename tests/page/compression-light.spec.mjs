// Download at Light in the editor: a CMYK JPEG and an indexed image come
// out sample for sample as they went in (pdfimages on both files), the
// JPEG's stored stream unchanged.
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, expectDownloadIdle, openDocument, run } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { indexedImagePdf } from "../fixtures/optimize/indexed-image.mjs";

test.describe.configure({ timeout: 90_000 });

const CMYK = new URL("../fixtures/optimize/jpeg-colour/cmyk.pdf", import.meta.url).pathname;

// The files pdfimages writes for `path`: decoded samples (no flag) or stored streams ("-all").
function images(path, flags) {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-light-page-"));
  run("pdfimages", [...flags, path, join(folder, "img")]);
  return readdirSync(folder)
    .sort()
    .map((name) => [name, readFileSync(join(folder, name)).toString("base64")]);
}

for (const [name, path, model] of [
  ["a CMYK JPEG", CMYK, /cmyk\s+4\s+8\s+jpeg/],
  ["an indexed image", writeScratch(indexedImagePdf(), "indexed.pdf"), /index\s+1\s+8\s+image/],
]) {
  test(`${name} downloads at Light with every sample as it was`, async ({ page }) => {
    await openDocument(page, path, 1);
    await page.click("#dropdown-toggle");
    await page.click('.compression-option[data-compression="low"]');
    const { path: saved } = await downloadExport(page, "light.pdf");
    await expectDownloadIdle(page, "Download (Light)");
    expect(run("pdfimages", ["-list", saved])).toMatch(model);
    for (const flags of [[], ["-all"]]) {
      const before = images(path, flags);
      expect(before.length).toBeGreaterThan(0);
      expect(images(saved, flags)).toEqual(before);
    }
  });
}
