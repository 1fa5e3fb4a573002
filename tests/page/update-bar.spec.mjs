// The update bar under a fake desktop host whose update member offers a
// newer version: its texts, the release notes shown as text, the progress
// from the host's download events, a failure and Retry, and the restart,
// which waits for a click while there are unsaved edits.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { waitUntilQuiet } from "./support/quiet.mjs";
import { scaled } from "../support/timing.mjs";

// Runs before the page's scripts. Each download plays the next entry of
// `window.__downloadPlans`: the events to send, then "ok" or a rejection.
function installUpdatingHost({ version, body }) {
  window.__relaunches = 0;
  window.__downloads = 0;
  window.__downloadPlans = [];
  window.__statusTexts = [];
  const update = {
    rid: 7,
    currentVersion: "1.0.19",
    version,
    date: "2026-12-01",
    body,
    rawJson: {},
    async downloadAndInstall(onEvent) {
      const plan = window.__downloadPlans[window.__downloads] ?? { events: [], outcome: "ok" };
      window.__downloads += 1;
      // A pause before each event, so that every status text is seen.
      for (const event of plan.events) {
        await new Promise((resolve) => setTimeout(resolve, 0));
        onEvent(event);
      }
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (plan.outcome !== "ok") throw plan.outcome;
    },
  };
  window.__QUILLSPAN_HOST__ = {
    core: { invoke: () => Promise.resolve(null) },
    updater: { check: async () => update },
    process: {
      relaunch: async () => {
        window.__relaunches += 1;
      },
    },
  };
  // Every text the bar's status takes, in order.
  new MutationObserver(() => {
    const status = document.querySelector("#update-bar > span");
    const text = status?.textContent;
    if (text && window.__statusTexts.at(-1) !== text) window.__statusTexts.push(text);
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

async function openWithUpdate(page, offered = { version: "1.2.0", body: "Faster <b>open</b>\nSecond line" }) {
  await page.addInitScript(installUpdatingHost, offered);
  await openEditor(page);
  // The page asks a few seconds after its load, at idle time.
  await expect(page.locator("#update-bar")).toBeVisible({ timeout: scaled(20_000) });
}

const bar = (page) => page.locator("#update-bar");
const updateButton = (page) => bar(page).getByRole("button", { name: /Update Now|Retry|Restart Now|Downloading/ });

test("the bar offers the version with its notes, shown as text", async ({ page, pageProblems }) => {
  await openWithUpdate(page);
  await expect(bar(page).locator("span").first()).toHaveText("Update available: Quillspan 1.2.0");
  await expect(bar(page).getByText("Release Notes")).toBeVisible();
  await expect(bar(page).getByRole("button", { name: "Update Now" })).toBeVisible();
  await expect(bar(page).getByRole("button", { name: "×" })).toBeVisible();
  expect(await bar(page).evaluate((node) => getComputedStyle(node).top)).toBe("40px");

  const url = page.url();
  await bar(page).getByText("Release Notes").click();
  // The overlay covers the bar: the second opening is a click event on the link.
  await bar(page).getByText("Release Notes").dispatchEvent("click");
  const notes = page.locator("#release-notes-modal");
  await expect(notes).toHaveCount(1);
  expect(page.url()).toBe(url);
  await expect(notes.locator("h3")).toHaveText("Quillspan 1.2.0");
  expect(await notes.locator("div > div").innerText()).toBe("Faster <b>open</b>\nSecond line");
  await expect(notes.locator("b")).toHaveCount(0);
  await notes.click({ position: { x: 5, y: 5 } });
  await expect(notes).toHaveCount(0);

  await bar(page).getByRole("button", { name: "×" }).click();
  await expect(bar(page)).toHaveCount(0);
  expect(pageProblems).toEqual([]);
});

test("empty notes and a missing version", async ({ page }) => {
  await openWithUpdate(page, { version: null, body: "" });
  await expect(bar(page).locator("span").first()).toHaveText("Update available: Quillspan");
  expect(
    await bar(page)
      .locator("span")
      .first()
      .evaluate((node) => node.textContent),
  ).toBe("Update available: Quillspan ");
  await bar(page).getByText("Release Notes").click();
  await expect(page.locator("#release-notes-modal div > div")).toHaveText("No release notes available.");
});

test("the progress follows the host's events, never above 100 %, then the program restarts", async ({ page }) => {
  await openWithUpdate(page);
  await page.evaluate(() => {
    window.__downloadPlans.push({
      events: [
        { event: "Started", data: { content_length: 1000 } },
        { event: "Progress", data: { chunk_length: 250 } },
        { event: "Progress", data: { chunkLength: 500 } },
        { event: "Progress", data: { chunk_length: 400 } },
        { event: "Finished" },
      ],
      outcome: "ok",
    });
  });
  await updateButton(page).click();
  await expect.poll(() => page.evaluate(() => window.__relaunches)).toBe(1);
  expect(await page.evaluate(() => window.__statusTexts)).toEqual([
    "Update available: Quillspan 1.2.0",
    "Downloading update...",
    "Downloading... 0%",
    "Downloading... 25%",
    "Downloading... 75%",
    "Downloading... 100%",
    "Installing... Restarting app...",
  ]);
  await expect(updateButton(page)).toBeDisabled();
});

test("an unknown size stays at 0 % until the end", async ({ page }) => {
  await openWithUpdate(page);
  await page.evaluate(() => {
    window.__downloadPlans.push({
      events: [
        { event: "Started", data: {} },
        { event: "Progress", data: { chunkLength: 300 } },
        { event: "Finished" },
      ],
      outcome: "ok",
    });
  });
  await updateButton(page).click();
  await expect.poll(() => page.evaluate(() => window.__relaunches)).toBe(1);
  expect(await page.evaluate(() => window.__statusTexts.slice(1))).toEqual([
    "Downloading update...",
    "Downloading... 0%",
    "Installing... Restarting app...",
  ]);
});

test("a failure offers Retry, which downloads again", async ({ page }) => {
  await openWithUpdate(page);
  await page.evaluate(() => {
    window.__downloadPlans.push({ events: [{ event: "Started", data: { contentLength: 10 } }], outcome: "boom" });
    window.__downloadPlans.push({ events: [{ event: "Finished" }], outcome: "ok" });
  });
  await updateButton(page).click();
  await expect(bar(page).locator("span").first()).toHaveText("Update failed: boom");
  await expect(updateButton(page)).toHaveText("Retry");
  await expect(updateButton(page)).toBeEnabled();
  expect(await page.evaluate(() => window.__relaunches)).toBe(0);
  await updateButton(page).click();
  await expect.poll(() => page.evaluate(() => window.__relaunches)).toBe(1);
  expect(await page.evaluate(() => window.__downloads)).toBe(2);
});

test("with unsaved edits the restart waits for Restart Now", async ({ page }) => {
  await openWithUpdate(page);
  await page.evaluate(async () => {
    const { setHasUnsavedChanges } = await import("/js/elements/editor-state.js");
    setHasUnsavedChanges(true);
    window.__downloadPlans.push({ events: [{ event: "Finished" }], outcome: "ok" });
  });
  await updateButton(page).click();
  await expect(updateButton(page)).toHaveText("Restart Now");
  await expect(updateButton(page)).toBeEnabled();
  await waitUntilQuiet(page, () => page.evaluate(() => ({ relaunches: window.__relaunches })));
  expect(await page.evaluate(() => window.__relaunches)).toBe(0);
  await updateButton(page).click();
  await expect.poll(() => page.evaluate(() => window.__relaunches)).toBe(1);
});

test("staying on the page at the restart's question keeps the update installed and offers Restart Now again", async ({
  page,
}) => {
  await openWithUpdate(page);
  await page.evaluate(async () => {
    const { setHasUnsavedChanges } = await import("/js/elements/editor-state.js");
    setHasUnsavedChanges(true);
    window.__downloadPlans.push({ events: [{ event: "Finished" }], outcome: "ok" });
    // The host answers so when the user chose to stay.
    window.__QUILLSPAN_HOST__.process.relaunch = async () => {
      window.__relaunches += 1;
      throw "The restart was cancelled to keep your unsaved changes";
    };
  });
  await updateButton(page).click();
  await expect(updateButton(page)).toHaveText("Restart Now");
  await updateButton(page).click();
  await expect.poll(() => page.evaluate(() => window.__relaunches)).toBe(1);
  await expect(updateButton(page)).toHaveText("Restart Now");
  await expect(updateButton(page)).toBeEnabled();
  await expect(bar(page).locator("span").first()).toHaveText("Update installed.");
  // Nothing was downloaded again; a second Restart Now asks the host again.
  await updateButton(page).click();
  await expect.poll(() => page.evaluate(() => window.__relaunches)).toBe(2);
  expect(await page.evaluate(() => window.__downloads)).toBe(1);
});
