// The page's first module: the only one that runs before the load event.
// It draws the icons, so that the start screen is complete at its first
// paint, takes the start screen's first clicks and drops, and once the
// load event has passed imports the editor (/js/editor.js, which imports
// the rendering library first). Compiling those two takes longer than
// everything else the page does before it can show, and the start screen
// needs neither to look as it does.

import { renderIcons } from "./shell/icons.js";
import { holdStartScreen } from "./start-up/early-start-screen.js";

const EDITOR_MODULE = "/js/editor.js";
// The performance mark set once every feature is installed, which the
// cold-start bench reads beside the load event.
export const EDITOR_INSTALLED_MARK = "editor installed";

let installed = false;
renderIcons();
const replay = holdStartScreen(() => installed);

async function loadEditor() {
  try {
    await import(EDITOR_MODULE);
  } catch (error) {
    console.error(`The editor could not be loaded from ${EDITOR_MODULE}:`, error);
    return;
  }
  installed = true;
  performance.mark(EDITOR_INSTALLED_MARK);
  await replay(window);
}

if (document.readyState === "complete") loadEditor();
else window.addEventListener("load", () => loadEditor(), { once: true });
