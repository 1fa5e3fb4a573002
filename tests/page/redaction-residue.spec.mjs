// A Download after a redaction box: the covered image's own /Metadata is
// gone from the saved file, and one notice names the places of the file
// that still hold the removed word, which the export leaves as they are.
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { addBlackBox } from "./undo-helpers.mjs";
import { downloadExport, expectDownloadIdle, openDocument, run } from "./export-helpers.mjs";

const FIXTURE = join(import.meta.dirname, "../fixtures/redaction/secret-everywhere.pdf");
const CSS_PER_POINT = 96 / 72;
// The fixture's box over the text and the image of page 1 (points, y up, page height 792).
const BOX = { x: 60, y: 490, width: 240, height: 230 };

test.describe.configure({ timeout: 90_000 });

test("the notice names where the redacted word still stands, and nothing there is removed", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, FIXTURE, 2);
  await addBlackBox(page, 1, {
    x: BOX.x * CSS_PER_POINT,
    y: (792 - BOX.y - BOX.height) * CSS_PER_POINT,
    width: BOX.width * CSS_PER_POINT,
    height: BOX.height * CSS_PER_POINT,
  });
  const { path } = await downloadExport(page, "redacted.pdf");
  await expectDownloadIdle(page);

  const notice = page.locator(".toast.warning .toast-body", { hasText: "Words you redacted" });
  await expect(notice).toHaveCount(1);
  const text = await notice.textContent();
  for (const place of [
    "the document's Title",
    "the XMP metadata",
    'bookmark "Letter to Zanzibar"',
    'the contents of embedded file "zanzibar-notes.txt"',
    "an annotation on page 2",
  ]) {
    expect(text).toContain(place);
  }

  // The saved file by poppler and mupdf: the word is off page 1 and the image has no /Metadata,
  // while the document-level copies are left as they were.
  expect(run("pdftotext", ["-f", "1", "-l", "1", path, "-"])).not.toContain("Zanzibar");
  const images = run("mutool", ["show", path, "grep"])
    .split("\n")
    .filter((line) => line.includes("/Subtype/Image"));
  expect(images.length).toBeGreaterThan(0);
  for (const line of images) expect(line).not.toContain("/Metadata");
  expect(run("pdfinfo", [path])).toMatch(/Title:\s+Zanzibar quarterly statement/);
  expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]|Setting up fake worker/.test(line))).toEqual([]);
});
