// Download through the real program's GTK save panel: the page's Download
// button opens the panel, the path is typed into it with X input, and the
// button's label confirms the saved file.
import { pressKeys, programWindows, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import { element } from "./thumbnail-pane.mjs";

/** Presses Download and saves the export at `target` through the save panel. */
export async function downloadThroughSavePanel(session, target, { timeoutMs }) {
  const beforeSave = programWindows();
  await session.command("POST", `/element/${await element(session, "#save-btn")}/click`, {});
  const panel = await waitForNewWindow(beforeSave, { timeoutMs });
  pressKeys(panel, "ctrl+a");
  typeText(panel, target);
  pressKeys(panel, "Return");
  await waitForWindowGone(panel);
  await session.waitFor('return document.querySelector("#save-btn .btn-label").textContent === "Downloaded!"', {
    timeoutMs,
  });
}
