// The personal-data fixture: a two-page document whose lines are literal
// strings in uncompressed content streams, so every value can be looked for
// in the raw bytes, and the dialog steps the tests share.
import { createRequire } from "node:module";
import { expect } from "./support/fixtures.mjs";
import { writeScratch } from "../node/export/support.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, PDFName, StandardFonts } = require("pdf-lib-plus-encrypt");

export const DETECTED = ["jane.roe@example.com", "123-45-6789", "4111 1111 1111 1111"];
export const KEPT = ["Twin 4111 1111 1111 1112 invalid.", "Account 2024 was opened.", "Signed Zed Quorum."];
export const SECOND_PAGE = ["Zed Quorum again on page two.", "Signed Zed Quorum."];
export const TERM = "Zed Quorum";
export const SIGNED = "Signed Zed Quorum.";
const PAGE_LINES = [
  ["Contact jane.roe@example.com today.", "SSN 123-45-6789 on file.", "Card 4111 1111 1111 1111 valid.", ...KEPT],
  SECOND_PAGE,
];

function linesStream(doc, lines) {
  const shows = lines.map((line, index) => `${index === 0 ? "" : "0 -24 Td "}(${line}) Tj`).join("\n");
  return doc.context.register(doc.context.stream(`BT /F1 14 Tf 40 740 Td\n${shows}\nET`));
}

/** Writes the fixture to a scratch file and answers its path. */
export async function writePiiFixture() {
  const doc = await PDFDocument.create();
  doc.setCreationDate(new Date("2025-01-01T00:00:00Z"));
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const lines of PAGE_LINES) {
    const page = doc.addPage([612, 792]);
    page.node.setFontDictionary(PDFName.of("F1"), font.ref);
    page.node.addContentStream(linesStream(doc, lines));
  }
  return writeScratch(Buffer.from(await doc.save({ useObjectStreams: false })), "pii-fixture.pdf");
}

/** Opens the dialog, sets the categories (ids to keep ticked) and the custom text, and scans. */
export async function scanFor(page, { categories = null, custom = "" } = {}) {
  await page.click("#markup-dropdown-btn");
  await page.click("#pii-redact-mode");
  await expect(page.locator("#pii-redact-modal")).toBeVisible();
  if (categories) {
    for (const box of await page.locator("#pii-redact-category-grid input[data-pii-category]").all()) {
      await box.setChecked(categories.includes(await box.getAttribute("data-pii-category")));
    }
  }
  await page.fill("#pii-redact-custom", custom);
  await page.click("#pii-redact-scan");
}
