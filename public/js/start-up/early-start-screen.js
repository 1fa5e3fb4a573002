// The start screen's ways in while the editor is still loading. The editor
// binds the file chooser, the Blank Page button and the drop zone when it is
// installed, which is after the page's load event; until then this module
// takes them: a click on "Select PDF(s) or images" opens the chooser at once
// (only the click's own user activation may open it), and chosen files,
// dropped files and a Blank Page click are kept in their order and handed to
// the editor's own functions once it is installed. After that every handler
// here steps aside for the editor's.

import { byIdOrNull } from "../dom.js";

const DRAGOVER_CLASS = "dragover";

/**
 * Binds the start screen's early handlers. `isInstalled()` tells whether the
 * editor has been installed; until it has, each action is kept. Returns
 * `replay(target)`, which hands the kept actions, in their order, to the
 * functions `target` exports (`processSelectedFiles`, `createBlankPdf`,
 * `ensurePdfJsWorkerWarm`, those of the editor module) and forgets them;
 * each open has ended before the next starts.
 */
export function holdStartScreen(isInstalled) {
  const pending = [];
  const input = byIdOrNull("file-input", HTMLInputElement);
  const zone = document.getElementById("dropzone");
  const early = (handler) => (event) => {
    if (!isInstalled()) handler(event);
  };

  document.getElementById("upload-button")?.addEventListener(
    "click",
    early((event) => {
      event.stopPropagation();
      pending.push({ warm: true });
      input?.click();
    }),
  );
  input?.addEventListener(
    "change",
    early(() => {
      // Copied before the input is cleared, so the same file can be chosen again.
      const files = Array.from(input.files ?? []);
      input.value = "";
      if (files.length > 0) pending.push({ files });
    }),
  );
  document.getElementById("blank-button")?.addEventListener(
    "click",
    early((event) => {
      event.stopPropagation();
      pending.push({ warm: true, blank: true });
    }),
  );
  zone?.addEventListener(
    "dragover",
    early((event) => {
      event.preventDefault();
      zone.classList.add(DRAGOVER_CLASS);
    }),
  );
  zone?.addEventListener(
    "dragleave",
    early(() => zone.classList.remove(DRAGOVER_CLASS)),
  );
  zone?.addEventListener(
    "drop",
    early((event) => {
      event.preventDefault();
      zone.classList.remove(DRAGOVER_CLASS);
      const files = Array.from(event.dataTransfer?.files ?? []);
      if (files.length === 0) return;
      pending.push({ files });
      if (input) input.value = "";
    }),
  );

  // One open after the other, as the loading overlay would have made them.
  return async function replay(target) {
    for (const action of pending.splice(0)) {
      if (action.warm) target.ensurePdfJsWorkerWarm();
      if (action.blank) await target.createBlankPdf();
      if (action.files) await target.processSelectedFiles(action.files);
    }
  };
}
