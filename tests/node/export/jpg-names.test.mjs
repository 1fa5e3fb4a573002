// Page-image names, sizes and notification texts.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  imageBaseName,
  jpgArchiveName,
  jpgImageName,
  jpgPixelSize,
  savedJpgMessage,
  savedUneditedJpgMessage,
} from "../../../public/js/export/jpg-names.js";

test("names: the base without a final .pdf in any case, else document", () => {
  assert.equal(jpgImageName(imageBaseName("Scan.PDF"), 3), "Scan_p3.jpg");
  assert.equal(jpgArchiveName(imageBaseName("a.pdf.pdf")), "a.pdf_jpg.zip");
  assert.equal(jpgImageName(imageBaseName(undefined), 1), "document_p1.jpg");
});

test("sizes: a viewport rounds up, scale noise does not add a pixel, oversized pages are refused", () => {
  const scale = 150 / 72;
  assert.deepEqual(jpgPixelSize(612 * scale, 792 * scale, 1), { width: 1275, height: 1650 });
  assert.deepEqual(jpgPixelSize(595.28 * scale, 841.89 * scale, 1), { width: 1241, height: 1754 });
  assert.throws(
    () => jpgPixelSize(14400 * scale, 14400 * scale, 4),
    /Page 4 is too large to render as a JPG image \(30000 x 30000 pixels\)/,
  );
  assert.throws(() => jpgPixelSize(40000, 10, 2), /Page 2 is too large/);
  assert.throws(() => jpgPixelSize(0, 100, 5), /Page 5 has no area/);
});

test("notifications: plural, the archive mark, and the unedited warning", () => {
  assert.equal(savedJpgMessage(1), "Saved 1 JPG image.");
  assert.equal(savedJpgMessage(3), "Saved 3 JPG images (ZIP).");
  assert.equal(
    savedUneditedJpgMessage(2),
    "Saved 2 JPG images (ZIP). The edits could not be exported, so the images show the file without the edits.",
  );
});
