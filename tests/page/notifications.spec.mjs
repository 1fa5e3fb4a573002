// Notifications, the loading overlay and closing dialogs on their backdrop.
import { test, expect, openEditor } from "./support/fixtures.mjs";

test.beforeEach(async ({ page }) => {
  await page.clock.install();
  await openEditor(page);
  // From here on page time moves only when a test runs the clock.
  await page.clock.pauseAt(Date.now() + 60_000);
});

test("markup in a title or message shows as text", async ({ page }) => {
  const message = '<img src=x onerror="window.__hacked=1"><b>bold</b> & more';
  await page.evaluate((text) => window.showToast(text, "warning", { title: "<i>Title</i>" }), message);
  const toast = page.locator("#toast-container .toast");
  await expect(toast.locator(".toast-body")).toHaveText(message);
  await expect(toast.locator(".toast-title")).toHaveText("<i>Title</i>");
  expect(await toast.locator("img, b, i").count()).toBe(0);
  expect(await page.evaluate(() => window.__hacked)).toBeUndefined();
});

const KINDS = [
  // type, title shown, plate colour
  [undefined, "Notice", "rgb(51, 51, 51)"],
  ["success", "Notice", "rgb(39, 174, 96)"],
  ["warning", "Warning", "rgb(243, 156, 18)"],
  ["error", "Error", "rgb(231, 76, 60)"],
  ["action", "Action", "rgb(37, 99, 235)"],
];

for (const [type, title, colour] of KINDS) {
  test(`a ${type ?? "default"} notification has its title and plate`, async ({ page }) => {
    await page.evaluate((kind) => window.showToast("Saved", kind), type);
    const toast = page.locator(".toast");
    await expect(toast).toHaveClass(`toast ${type ?? "info"}`);
    await expect(toast.locator(".toast-title")).toHaveText(title);
    await expect(toast).toHaveCSS("background-color", colour);
  });
}

test("a notification leaves after 8 s; line breaks stay", async ({ page }) => {
  await page.evaluate(() => window.showToast("first line\nsecond line", "success"));
  const body = page.locator(".toast .toast-body");
  expect(await body.evaluate((node) => node.innerText)).toBe("first line\nsecond line");
  const lineHeight = await body.evaluate((node) => parseFloat(getComputedStyle(node).lineHeight));
  expect((await body.boundingBox()).height).toBeGreaterThanOrEqual(2 * lineHeight - 1);

  await page.clock.runFor(7900);
  await expect(page.locator(".toast")).toHaveCount(1);
  await page.clock.runFor(200);
  await expect(page.locator(".toast")).toHaveClass(/toast-leaving/);
  await page.clock.runFor(300);
  await expect(page.locator(".toast")).toHaveCount(0);
});

test("autoDismiss false stays until closed; showDismiss false has no close button", async ({ page }) => {
  await page.evaluate(() => {
    window.showToast("sticky", "info", { autoDismiss: false });
    window.showToast("plain", "info", { showDismiss: false, dismissTime: 1000 });
  });
  await expect(page.locator(".toast")).toHaveCount(2);
  await expect(page.locator(".toast").nth(1).locator(".toast-close")).toHaveCount(0);
  await page.clock.runFor(60_000);
  await expect(page.locator(".toast")).toHaveCount(1);
  await expect(page.locator(".toast .toast-body")).toHaveText("sticky");
  await page.click(".toast .toast-close");
  await expect(page.locator(".toast")).toHaveCount(0);
});

test("the footer checkbox reports every change", async ({ page }) => {
  await page.evaluate(() => {
    window.__changes = [];
    window.onToastDontShowAgain = (checked) => window.__changes.push(checked);
    window.showToast("Missing values", "warning", { showDontShowAgain: true, autoDismiss: false });
  });
  const footer = page.locator(".toast .toast-footer");
  await expect(footer).toHaveText("Don't show again for this data");
  await footer.locator("input").check();
  await footer.locator("input").uncheck();
  expect(await page.evaluate(() => window.__changes)).toEqual([true, false]);
});

test("the stack is re-created when missing and keeps the order shown", async ({ page }) => {
  await page.evaluate(() => {
    document.getElementById("toast-container").remove();
    window.showToast("one");
    window.showToast("two");
  });
  const stack = page.locator("#toast-container.toast-container");
  await expect(stack.locator(".toast-body")).toHaveText(["one", "two"]);
  await expect(stack).toHaveCSS("position", "fixed");
  expect(await page.evaluate(() => document.body.lastElementChild.id)).toBe("toast-container");
});

test("two overlays keep the last texts and one hide closes the overlay", async ({ page }) => {
  const overlay = page.locator("#loading-overlay");
  await expect(overlay).toBeHidden();
  await page.evaluate(() => {
    window.showLoadingOverlay("Loading Files", "Processing 2 files...");
    window.showLoadingOverlay("Adding Page", "Creating new blank page...");
  });
  await expect(overlay).toBeVisible();
  await expect(page.locator("#loading-title")).toHaveText("Adding Page");
  await expect(page.locator("#loading-message")).toHaveText("Creating new blank page...");
  await expect(page.locator("body")).toHaveCSS("overflow", "hidden");
  await page.evaluate(() => window.hideLoadingOverlay());
  await expect(overlay).toBeHidden();
  await expect(page.locator("body")).not.toHaveCSS("overflow", "hidden");

  await page.evaluate(() => window.showLoadingOverlay());
  await expect(page.locator("#loading-title")).toHaveText("Processing PDF");
  await expect(page.locator("#loading-message")).toHaveText("Please wait...");
});

test("a backdrop click closes a dialog and runs its clean-up; a panel click does not", async ({ page }) => {
  await page.evaluate(() => {
    document.getElementById("password-modal").style.display = "block";
    document.getElementById("pdf-password").value = "secret";
  });
  await page.click("#password-modal .modal-content");
  await expect(page.locator("#password-modal")).toBeVisible();
  await page.mouse.click(10, 10);
  await expect(page.locator("#password-modal")).toBeHidden();
  await expect(page.locator("#pdf-password")).toHaveValue("");

  const inkLeft = async () =>
    page.evaluate(() => {
      const canvas = document.getElementById("signature-canvas");
      const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      return pixels.some((value) => value !== 0);
    });
  for (const close of [() => page.mouse.click(10, 10), () => page.click("#close-signature")]) {
    await page.evaluate(() => {
      document.getElementById("signature-modal").style.display = "block";
      const context = document.getElementById("signature-canvas").getContext("2d");
      context.fillRect(10, 10, 50, 50);
    });
    expect(await inkLeft()).toBe(true);
    await close();
    await expect(page.locator("#signature-modal")).toBeHidden();
    expect(await inkLeft()).toBe(false);
  }
});

test("closeModal names a missing dialog in its error", async ({ page }) => {
  const error = await page.evaluate(() => {
    try {
      window.closeModal("no-such-modal");
      return null;
    } catch (caught) {
      return caught.message;
    }
  });
  expect(error).toBe('closeModal: no dialog with id "no-such-modal"');
});
