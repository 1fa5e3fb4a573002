// Comments in Chromium: the Comment button's placement banner, a click on a
// page opening the dialog, the record under the page's original number,
// its indicator, editing it, and the export's Text annotation on the right
// output page (qpdf's JSON).
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, expectDownloadIdle, openDocument, run } from "./export-helpers.mjs";
import { recordDialogs } from "./open-helpers.mjs";
import { deleteWithButton, sheetsPath } from "./pages-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

const maps = `(await import("/js/elements/element-maps.js")).elementMaps`;
const comments = (page) => page.evaluate(`(async () => Object.fromEntries(${maps}.comments))()`);

async function pressComment(page) {
  await page.click("#insert-dropdown-btn");
  await page.click("#comment-mode");
}

// The Text annotations of each output page as qpdf reads them: [[contents, author], ...] per page.
function textAnnotationsPerPage(path) {
  const json = JSON.parse(run("qpdf", ["--json=2", "--json-key=pages", "--json-key=qpdf", path]));
  const objects = json.qpdf[1];
  const text = (value) => String(value ?? "").replace(/^u:/, "");
  return json.pages.map((entry) => {
    const pageObject = objects[`obj:${entry.object}`].value;
    const annots = pageObject["/Annots"] ?? [];
    return annots
      .map((ref) => objects[`obj:${ref}`].value)
      .filter((annot) => annot["/Subtype"] === "/Text")
      .map((annot) => [text(annot["/Contents"]), text(annot["/T"])]);
  });
}

test("a comment on the page shown second after deleting page 1 lands on that page in the export", async ({ page }) => {
  await openDocument(page, await sheetsPath(3), 3);
  await deleteWithButton(page, 1);
  await expect(page.locator("#pdf-container .page")).toHaveCount(2);
  await pressComment(page);
  await expect(page.locator("#comment-mode")).toHaveClass(/active/);
  await expect(page.locator("#comment-banner")).toBeVisible();
  await expect(page.locator("#comment-banner")).toContainText("Click to place comment");
  await expect(page.locator(".pdf-main-container")).toHaveClass(/comment-mode-cursor/);
  const second = page.locator('#pdf-container .page[data-page-num="2"]');
  await second.scrollIntoViewIfNeeded();
  expect(await second.getAttribute("data-original-page")).toBe("3");
  // Away from the thumbnail pane, which the deletion left open over the pages' left side.
  await page.mouse.move(1100, 400);
  const box = await second.boundingBox();
  // A point on the page's shown part, below the toolbar.
  const offset = { x: Math.round(box.width * 0.6), y: Math.round(Math.max(0, -box.y) + 250) };
  await page.mouse.click(box.x + offset.x, box.y + offset.y);
  await expect(page.locator("#comment-modal")).toBeVisible();
  await expect(page.locator("#comment-banner")).toBeHidden();
  const dialogs = recordDialogs(page);
  await page.fill("#comment-text", "   ");
  await page.click("#comment-apply");
  await expect.poll(() => dialogs).toEqual(["Please enter a comment."]);
  await expect(page.locator("#comment-modal")).toBeVisible();
  await page.fill("#comment-author", "Reviewer");
  await page.fill("#comment-text", "Check this figure");
  await page.click("#comment-apply");
  await expect(page.locator("#comment-modal")).toBeHidden();
  await expect(page.locator("#comment-mode")).not.toHaveClass(/active/);
  await expect(page.locator(".pdf-main-container")).not.toHaveClass(/comment-mode-cursor/);
  const stored = await comments(page);
  expect(Object.keys(stored)).toEqual(["3"]);
  const zoom = await page.evaluate(() => window.currentZoom);
  expect(stored[3][0]).toMatchObject({ author: "Reviewer", text: "Check this figure", color: [1, 1, 0] });
  expect(stored[3][0].x).toBeCloseTo(offset.x / zoom, 0);
  expect(stored[3][0].y).toBeCloseTo(offset.y / zoom, 0);
  const indicator = second.locator(".comment-indicator");
  await expect(indicator).toHaveAttribute("title", "Reviewer: Check this figure");
  // A click on the indicator edits the comment.
  await indicator.click();
  await expect(page.locator("#comment-modal-title")).toHaveText("Edit Comment");
  await expect(page.locator("#comment-apply")).toHaveText("Save Comment");
  await expect(page.locator("#comment-text")).toHaveValue("Check this figure");
  await page.fill("#comment-text", "Check this figure again");
  await page.click("#comment-apply");
  await expect(indicator).toHaveAttribute("title", "Reviewer: Check this figure again");
  await expect(page.locator("#comment-modal-title")).toHaveText("Add Comment");
  const { path } = await downloadExport(page, "commented.pdf");
  await expectDownloadIdle(page);
  expect(textAnnotationsPerPage(path)).toEqual([[], [["Check this figure again", "Reviewer"]]]);
});

test("the banner's Cancel and Select leave comment mode without a comment", async ({ page }) => {
  await openDocument(page, await sheetsPath(1), 1);
  await pressComment(page);
  await page.click("#comment-banner-cancel");
  await expect(page.locator("#comment-banner")).toBeHidden();
  await expect(page.locator("#comment-mode")).not.toHaveClass(/active/);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.isCommentMode)).toBe(false);
  await pressComment(page);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.isCommentMode)).toBe(true);
  await page.click("#default-mode");
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.isCommentMode)).toBe(false);
  await expect(page.locator("#comment-banner")).toBeHidden();
  const box = await page.locator("#pdf-container .page").first().boundingBox();
  await page.mouse.click(box.x + 100, box.y + 100);
  await expect(page.locator("#comment-modal")).toBeHidden();
  expect(await comments(page)).toEqual({});
});
