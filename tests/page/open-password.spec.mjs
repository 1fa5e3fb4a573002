// The open-password prompt of an encrypted PDF opened on its own.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, pageBoxes, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { OPEN_PASSWORD } from "../fixtures/documents/make-documents.mjs";

// Opening documents parses them in a worker; leave room on a busy machine.
test.describe.configure({ timeout: 90_000 });

test.beforeEach(async ({ page }) => {
  await openEditor(page);
});

test("asks for the password, again after a wrong one, then opens the document", async ({ page, pageProblems }) => {
  await chooseFiles(page, [fixture("password.pdf")]);
  const prompt = page.locator("#password-prompt");
  const error = page.locator("#password-error");
  const field = page.locator("#pdf-open-password");
  await expect(prompt).toBeVisible({ timeout: 30_000 });
  await expect(page.locator("#password-prompt-message")).toHaveText(
    '"password.pdf" is password protected. Enter its password to open and edit it.',
  );
  await expect(page.locator("#loading-overlay")).toBeHidden();
  await expect(error).toHaveText("");
  await expect(field).toBeFocused();

  await page.click("#password-unlock");
  await expect(error).toHaveText("Please enter the password.");
  await expect(prompt).toBeVisible();

  await field.fill("not-the-password");
  await page.click("#password-unlock");
  await expect(error).toHaveText("Incorrect password. Please try again.");
  await expect(prompt).toBeVisible();
  await expect(field).toHaveValue("");

  await field.fill(OPEN_PASSWORD);
  await field.press("Enter");
  await waitForPages(page, 2);
  await expect(prompt).toBeHidden();
  expect((await pageBoxes(page))[0].text).toContain("Two page 1 of 2");
  expect(pageProblems).toEqual([]);
});

const CANCELS = [
  ["the Cancel button", (page) => page.click("#password-cancel")],
  ["Escape", (page) => page.keyboard.press("Escape")],
  ["a click on the backdrop", (page) => page.mouse.click(5, 5)],
];

for (const [how, cancel] of CANCELS) {
  test(`${how} cancels the prompt and the open, silently, back on the start screen`, async ({ page }) => {
    const dialogs = recordDialogs(page);
    await page.evaluate(() => {
      window.__escapesSeen = 0;
      document.addEventListener("keydown", (event) => {
        if (event.key === "Escape") window.__escapesSeen += 1;
      });
    });
    await chooseFiles(page, [fixture("password.pdf")]);
    await expect(page.locator("#password-prompt")).toBeVisible({ timeout: 30_000 });
    await cancel(page);
    await expect(page.locator("#password-prompt")).toBeHidden();
    await expect(page.locator("#loading-overlay")).toBeHidden();
    await expect(page.locator("#dropzone")).toBeVisible();
    expect(dialogs).toEqual([]);
    expect(
      await page.evaluate(() => ({
        pages: document.querySelectorAll("#pdf-container .page").length,
        escapesSeen: window.__escapesSeen,
        field: document.getElementById("pdf-open-password").value,
      })),
    ).toEqual({ pages: 0, escapesSeen: 0, field: "" });
  });
}
