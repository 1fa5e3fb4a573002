// The page under a (fake) desktop host and without one.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { hostCalls, installFakeHost } from "./support/fake-host.mjs";

test("under the host the flag is set and commands reach core.invoke", async ({ page, pageProblems }) => {
  await installFakeHost(page, {
    save_file_dialog: { result: { saved: true, path: "/tmp/out.pdf" } },
    is_ocr_available: { error: "Command is_ocr_available not allowed by ACL" },
  });
  await openEditor(page);
  const outcome = await page.evaluate(async () => {
    const saved = await DesktopAPI.saveFileDialog("JVBERi0=", "report.pdf");
    const refused = await DesktopAPI.isOcrAvailable().catch((error) => `rejected: ${error}`);
    return { flag: isDesktopApp, windowFlag: window.isDesktopApp, available: DesktopAPI.available, saved, refused };
  });
  expect(outcome).toEqual({
    flag: true,
    windowFlag: true,
    available: true,
    saved: { saved: true, path: "/tmp/out.pdf" },
    refused: "rejected: Command is_ocr_available not allowed by ACL",
  });
  expect(await hostCalls(page)).toEqual([
    {
      name: "save_file_dialog",
      args: { data: "JVBERi0=", suggestedName: "report.pdf", filterName: null, extensions: null },
    },
    { name: "is_ocr_available" },
  ]);
  expect(pageProblems).toEqual([]);
});

test("without the host the flag is false, fixed, and answers are the defaults", async ({ page }) => {
  await openEditor(page);
  const outcome = await page.evaluate(async () => {
    window.__QUILLSPAN_HOST__ = { core: { invoke: () => Promise.resolve("host") } };
    window.isDesktopApp = true;
    return {
      flag: isDesktopApp,
      windowFlag: window.isDesktopApp,
      save: await DesktopAPI.saveFileDialog("AA==", "a.pdf", "PDF Files", ["pdf"]),
      files: await DesktopAPI.openFilesDialog(),
    };
  });
  expect(outcome).toEqual({ flag: false, windowFlag: false, save: null, files: [] });
});
