// Personal data end to end: the scan finds exactly the e-mail address, the
// social security number and the valid card number (not the Luhn-failing
// twin nor the account phrase with a bare year), Redact Selected queues
// them, and the export lacks every one of them in its text and its
// inflated streams while keeping the rest. A term on page 2 is removed
// after page 1, which holds the same term, was deleted.
import { test, expect } from "./support/fixtures.mjs";
import {
  arrangePages,
  containsText,
  decompressedBytes,
  downloadExport,
  openDocument,
  pageTexts,
  run,
} from "./export-helpers.mjs";
import { DETECTED, KEPT, scanFor, SECOND_PAGE, TERM, writePiiFixture } from "./pii-helpers.mjs";

const flat = (text) => text.replace(/\s+/g, " ").trim();
// The report store logs each engine report; the engine's own text reader
// warns that it runs without a worker of its own (it is inside one).
const EXPECTED_LOG = /\[PDF-ENGINE-REPORT\]|Setting up fake worker/;
const unexpected = (problems) => problems.filter((line) => !EXPECTED_LOG.test(line));

function qdfBytes(path) {
  const out = `${path}.qdf.pdf`;
  run("qpdf", ["--qdf", "--object-streams=disable", path, out]);
  return run("cat", [out]);
}

test("the scan queues exactly the detected values and the export removes them", async ({ page, pageProblems }) => {
  const source = await writePiiFixture();
  await openDocument(page, source, 2);
  await scanFor(page);
  await expect(page.locator("#pii-redact-status")).toHaveText(
    "Found 3 PII matches. Review them before queueing redaction.",
  );
  await expect(page.locator("#pii-redact-results code")).toHaveText(DETECTED);
  await expect(page.locator("#pii-redact-summary")).toHaveText("3 matches found. 3 selected. 0 queued for redaction.");
  await page.click("#pii-redact-apply");
  await expect(page.locator("#pii-redact-status")).toHaveText(
    "3 PII redactions queued. Selected text is now masked in the editor and will be removed on export.",
  );
  await expect(page.locator("#pii-redact-apply")).toHaveText("Done");
  await expect(page.locator("#pii-redact-scan")).toBeHidden();
  const queued = await page.evaluate(() =>
    window.__QUILLSPAN_TEST__.pendingPiiRedactions.map(({ text, occurrence, pageNum }) => ({
      text,
      occurrence,
      pageNum,
    })),
  );
  expect(queued).toEqual(DETECTED.map((text) => ({ text, occurrence: 1, pageNum: 1 })));
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.piiMaskRects.get(1).length)).toBeGreaterThanOrEqual(3);
  // The masks drawn over the page cover the matched words' spans.
  const covered = await page.evaluate(() => {
    const box = document.querySelector('#pdf-container .page[data-original-page="1"]');
    const masks = [...box.querySelectorAll(".edited-text-masks .edited-text-mask")].map((node) =>
      node.getBoundingClientRect(),
    );
    return [...box.querySelectorAll('.textLayer [data-pii-masked="true"]')].map((span) => {
      const r = span.getBoundingClientRect();
      return masks.some((m) => m.left < r.right && m.right > r.left && m.top < r.bottom && m.bottom > r.top);
    });
  });
  expect(covered).toEqual([true, true, true]);
  await page.click("#pii-redact-apply");
  await expect(page.locator("#pii-redact-modal")).toBeHidden();

  // A second scan does not offer what is queued.
  await scanFor(page);
  await expect(page.locator("#pii-redact-status")).toHaveText("No matches found for the selected categories.");
  await page.click("#pii-redact-close");

  const { path } = await downloadExport(page);
  const [first, second] = pageTexts(path, 2).map(flat);
  const streams = { qpdf: qdfBytes(path), mutool: decompressedBytes(path) };
  const mutoolText = flat(run("mutool", ["draw", "-F", "txt", path]));
  for (const value of DETECTED) {
    expect(first, value).not.toContain(value);
    expect(mutoolText, value).not.toContain(value);
    for (const [tool, bytes] of Object.entries(streams))
      expect(containsText(bytes, value), `${value} in ${tool}`).toBe(false);
  }
  for (const line of KEPT) expect(first).toContain(line);
  expect(first).toContain("Contact");
  expect(second).toBe(SECOND_PAGE.join(" "));
  expect(unexpected(pageProblems)).toEqual([]);
});

test("a term on page 2 is removed after page 1 with the same term was deleted", async ({ page, pageProblems }) => {
  const source = await writePiiFixture();
  await openDocument(page, source, 2);
  await arrangePages(page, [2]);
  await scanFor(page, { categories: [], custom: TERM });
  await expect(page.locator("#pii-redact-status")).toHaveText(
    "Found 2 PII matches. Review them before queueing redaction.",
  );
  await expect(page.locator("#pii-redact-results .pii-redact-row-line")).toHaveText([
    "Custom · Page 2",
    "Custom · Page 2",
  ]);
  await page.click("#pii-redact-apply");
  // The deleted page's copy is the first occurrence the engine counts.
  expect(
    await page.evaluate(() => window.__QUILLSPAN_TEST__.pendingPiiRedactions.map(({ occurrence }) => occurrence)),
  ).toEqual([2, 3]);
  await page.click("#pii-redact-apply");
  const { path } = await downloadExport(page);
  const [only] = pageTexts(path, 1).map(flat);
  expect(only).not.toContain("Zed");
  expect(only).not.toContain("Quorum");
  expect(only).toMatch(/^again on page two\. Signed ?\.$/);
  expect(run("pdfinfo", [path])).toMatch(/Pages:\s+1\b/);
  expect(unexpected(pageProblems)).toEqual([]);
});

test("without categories or terms the scan asks for one; without a document it asks for one", async ({ page }) => {
  await page.goto("/index.html");
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  await page.evaluate(() => document.getElementById("pii-redact-mode").click());
  await page.click("#pii-redact-scan");
  await expect(page.locator("#pii-redact-status")).toHaveText("Load a PDF before running a PII scan.");
  await page.click("#pii-redact-close");
  await openDocument(page, await writePiiFixture(), 2);
  await scanFor(page, { categories: [], custom: " , " });
  await expect(page.locator("#pii-redact-status")).toHaveText(
    "Select at least one category or enter custom text to scan.",
  );
});

test("the find bar's Redact All queues every occurrence of the search text, Redact the current one", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, await writePiiFixture(), 2);
  await page.keyboard.press("Control+f");
  await page.fill("#search-input", TERM);
  await expect(page.locator("#search-results-count")).toHaveText("1 / 3");
  await page.click("#search-next");
  await page.click("#search-redact");
  await expect(page.locator(".toast .toast-body").last()).toHaveText(
    "1 match redacted. Text is removed when you export.",
  );
  expect(
    await page.evaluate(() =>
      window.__QUILLSPAN_TEST__.pendingPiiRedactions.map(({ text, occurrence, categoryLabel }) => [
        text,
        occurrence,
        categoryLabel,
      ]),
    ),
  ).toEqual([[TERM, 2, "Find"]]);
  await expect(page.locator("#search-results-count")).toHaveText("2 / 2");
  await page.click("#search-redact-all");
  await expect(page.locator(".toast .toast-body").last()).toHaveText(
    "2 matches redacted. Text is removed when you export.",
  );
  expect(
    await page.evaluate(() => window.__QUILLSPAN_TEST__.pendingPiiRedactions.map(({ occurrence }) => occurrence)),
  ).toEqual([2, 1, 3]);
  await expect(page.locator("#search-results-count")).toHaveText("0 / 0");
  await page.keyboard.press("Escape");
  const { path } = await downloadExport(page);
  for (const text of pageTexts(path, 2)) expect(flat(text)).not.toMatch(/Zed|Quorum/);
  expect(flat(pageTexts(path, 2)[1])).toMatch(/^again on page two\. Signed ?\.$/);
  expect(unexpected(pageProblems)).toEqual([]);
});

test("text boxes are scanned and cut at export; a new load empties the queues", async ({ page }) => {
  const source = await writePiiFixture();
  await openDocument(page, source, 2);
  await page.evaluate(() =>
    window.annotations.set(2, [
      {
        id: "element_box1",
        text: "Reach me at box.owner@example.org soon",
        x: 40,
        y: 300,
        fontSize: 14,
        color: "#000000",
        fontFamily: "helvetica",
        fontWeight: "normal",
        fontStyle: "normal",
        width: 400,
        height: 24,
        rotation: 0,
      },
    ]),
  );
  await scanFor(page, { categories: ["email"] });
  await expect(page.locator("#pii-redact-results code")).toHaveText(["jane.roe@example.com", "box.owner@example.org"]);
  await page.click("#pii-redact-apply");
  expect(
    await page.evaluate(() =>
      window.__QUILLSPAN_TEST__.pendingPiiAnnotationRedactions.map(({ annotationId, startIndex, length }) => [
        annotationId,
        startIndex,
        length,
      ]),
    ),
  ).toEqual([["element_box1", 12, 21]]);
  expect(await page.evaluate(() => [...window.__QUILLSPAN_TEST__.buildPendingPiiAnnotationTextOverrides()])).toEqual([
    ["element_box1", "Reach me at  soon"],
  ]);
  await page.click("#pii-redact-apply");
  const { path } = await downloadExport(page);
  const second = flat(pageTexts(path, 2)[1]);
  expect(second).toContain("Reach me at soon");
  expect(second).not.toContain("box.owner");
  expect(flat(pageTexts(path, 2)[0])).not.toContain("jane.roe");
  await openDocument(page, source, 2);
  expect(
    await page.evaluate(() => [
      window.__QUILLSPAN_TEST__.pendingPiiRedactions.length,
      window.__QUILLSPAN_TEST__.pendingPiiAnnotationRedactions.length,
      window.__QUILLSPAN_TEST__.piiMaskRects.size,
    ]),
  ).toEqual([0, 0, 0]);
  await page.click("#markup-dropdown-btn");
  await page.click("#pii-redact-mode");
  await expect(page.locator("#pii-redact-summary")).toHaveText("No scan results yet.");
});
