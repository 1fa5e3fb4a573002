// Pictures past the rendering library's image limit: a 10000 x 10000 PNG
// (made here, not kept) is refused when it is opened and when it is
// inserted, with a sentence naming the file and its size; a PDF painting an
// image of that size is refused by Export JPG, Export Word and Extract
// Images, which would otherwise save a blank where the image is.
import { deflateSync } from "node:zlib";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { openDocument } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { streamObject, writePdf } from "../fixtures/hostile/hostile-documents.mjs";

test.describe.configure({ timeout: 90_000 });

const SIDE = 10000;
const REFUSAL =
  "The image huge.png is 10000 x 10000 pixels (100 megapixels); images above 67.1 megapixels cannot be imported.";
const PAGE_REFUSAL =
  "Page 1 holds an image of 10000 x 10000 pixels (100 megapixels), more than the 67.1 megapixels this program can draw";

// Gray samples, one filter byte per row: deflates to about 100 KB.
const rows = deflateSync(Buffer.alloc((SIDE + 1) * SIDE, 0), { level: 9 });

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit += 1) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

function hugePng() {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(SIDE, 0);
  header.writeUInt32BE(SIDE, 4);
  header.set([8, 0, 0, 0, 0], 8);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", rows), chunk("IEND", Buffer.alloc(0))]);
}

// One page painting the 10000 x 10000 gray image over its lower half, and a line of text.
function hugeImagePdf() {
  const content = "q 612 396 0 0 cm /Im1 Do Q BT /F1 18 Tf 40 700 Td (Big picture below) Tj ET";
  return writePdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> /XObject << /Im1 5 0 R >> >> /Contents 6 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    streamObject(
      `/Type /XObject /Subtype /Image /Width ${SIDE} /Height ${SIDE} /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 1 /Columns ${SIDE} >>`,
      rows,
    ),
    streamObject("", Buffer.from(content, "latin1")),
  ]).bytes;
}

test("a 10000 x 10000 PNG is refused when opened and when inserted, naming the file and its size", async ({ page }) => {
  const png = { name: "huge.png", mimeType: "image/png", buffer: hugePng() };
  await openEditor(page);
  const dialogs = recordDialogs(page);
  await chooseFiles(page, [png]);
  await expect.poll(() => dialogs, { timeout: 30_000 }).toEqual([`Error processing PDFs: ${REFUSAL}`]);
  await expect(page.locator("#loading-overlay")).toBeHidden();
  // Refused before anything opened: the start screen stays.
  await expect(page.locator("#dropzone")).toBeVisible();
  expect(await page.locator("#pdf-container .page").count()).toBe(0);

  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  await page.setInputFiles("#image-input", png);
  await expect(page.locator(".toast.error .toast-body")).toHaveText(REFUSAL);
  expect(await page.locator(".pdf-image").count()).toBe(0);
});

test("a page painting an image past the limit: JPG, Word and Extract Images say so and save nothing", async ({
  page,
}) => {
  await openDocument(page, writeScratch(hugeImagePdf(), "big-picture.pdf"), 1);
  const dialogs = recordDialogs(page);
  const downloads = [];
  page.on("download", (download) => downloads.push(download.suggestedFilename()));

  await page.click("#page-dropdown-btn");
  await page.click("#jpg-export-btn");
  await expect
    .poll(() => dialogs, { timeout: 30_000 })
    .toEqual([`Failed to convert to JPG: ${PAGE_REFUSAL}, so it cannot be saved as JPG images.`]);

  await page.click("#page-dropdown-btn");
  await page.click("#docx-export-btn");
  await expect.poll(() => dialogs.length, { timeout: 30_000 }).toBe(2);
  expect(dialogs[1]).toBe(`Failed to convert to DOCX: ${PAGE_REFUSAL}, so it cannot be saved as a Word document.`);

  await page.click("#page-dropdown-btn");
  await page.click("#extract-images-mode");
  await page.getByRole("button", { name: "Extract", exact: true }).click();
  await expect.poll(() => dialogs.length, { timeout: 30_000 }).toBe(3);
  expect(dialogs[2]).toBe(`Error extracting images: ${PAGE_REFUSAL}, so it cannot be saved as images.`);
  expect(downloads).toEqual([]);
});
