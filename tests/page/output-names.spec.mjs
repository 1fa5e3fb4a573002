// Output names follow the open document: a level chosen for one document,
// then New and another document, gives the second one's name to Download
// and Export Word; the Word notice names the file the save panel wrote.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { installFakeHost, hostCalls } from "./support/fake-host.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { exportFixture } from "./export-helpers.mjs";

test.describe.configure({ timeout: 120_000 });

const savedNames = async (page) =>
  (await hostCalls(page)).filter((call) => call.name === "save_file_dialog").map((call) => call.args.suggestedName);

test("Light chosen for one document, then New and another: Download and Word are named after the second", async ({
  page,
  pageProblems,
}) => {
  await installFakeHost(page, { save_file_dialog: { result: { success: true, path: "/home/user/out/big100.docx" } } });
  recordDialogs(page);
  await openEditor(page);
  await chooseFiles(page, [exportFixture("markers-3-pages.pdf")]);
  await waitForPages(page, 3);
  await page.click("#dropdown-toggle");
  await page.click('.compression-option[data-compression="low"]');
  await expect(page.locator("#save-btn")).toHaveAttribute("data-filename", "markers-3-pages_low.pdf");

  await page.click("#new-file-btn");
  await expect(page.locator("#dropzone")).toBeVisible();
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await waitForPages(page, 2);
  await expect(page.locator("#save-btn")).toHaveAttribute("data-filename", "text-2-pages_low.pdf");
  await expect(page.locator("#save-btn .btn-label")).toHaveText("Download (Light)");
  await page.click("#save-btn");
  await expect(page.locator("#save-btn .btn-label")).toHaveText("Download (Light)", { timeout: 30_000 });

  await page.click("#page-dropdown-btn");
  await page.click("#docx-export-btn");
  await expect(page.locator(".toast.success .toast-body").filter({ hasText: /^Saved / })).toHaveText(
    "Saved big100.docx",
    { timeout: 45_000 },
  );
  expect(await savedNames(page)).toEqual(["text-2-pages_low.pdf", "text-2-pages_low.docx"]);

  // A blank document after New keeps the level and takes the name in force.
  await page.click("#new-file-btn");
  await page.click("#blank-button");
  await waitForPages(page, 1);
  await expect(page.locator("#save-btn")).toHaveAttribute("data-filename", "text-2-pages_low.pdf");
  expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]/.test(line))).toEqual([]);
});
