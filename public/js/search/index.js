// Entry of find and replace and of the Edit Text tool: registers the
// edited-text masks and the Edit Text handler with the page building,
// restoring, undo, zoom and tool-mode points, binds the find bar and the
// two toolbar buttons, and publishes what automation and tests read.

import { setPagesMode } from "../document/after-load.js";
import { hooks, provideHook } from "../wiring/hooks.js";
import { attachEditTextHandler, isEditTextMode, setEditTextMode } from "./edit-text.js";
import { findBarElements, bindFindBar, clearFindBar, performSearch, updateSearchUI } from "./find-bar.js";
import { findStateProperties } from "./find-state.js";
import { clearSearchHighlights, highlightSearchResults, scrollToResult } from "./highlights.js";
import { remarkEditedSpans, syncAllEditedTextMasks } from "./masks.js";
import { replaceAllMatches, replaceMatch } from "./replace.js";

export { getTextLayerSpans } from "./text-layer-model.js";
export { findSpansForMatch } from "./match-map.js";

const EDIT_TEXT_ID = "edit-text-mode";

function leaveEditText() {
  if (!isEditTextMode()) return;
  setEditTextMode(false);
  document.getElementById(EDIT_TEXT_ID)?.classList.remove("active");
}

// Leaves the other modes, turns Edit Text on and lights its button.
function armEditText() {
  hooks.resetModes();
  setEditTextMode(true);
  document.getElementById(EDIT_TEXT_ID)?.classList.add("active");
  setPagesMode("edit-text-mode");
  for (const pageBox of document.querySelectorAll("#pdf-container .page")) remarkEditedSpans(pageBox);
}

// Any other tool button turns Edit Text off.
function onToolbarClick(event) {
  const button = event.target.closest?.("button[id]");
  if (button && button.id !== EDIT_TEXT_ID && button.closest(".toolbar") && button.id.endsWith("-mode"))
    leaveEditText();
}

/** Provides the page hooks and binds the find bar and the Edit Text button. */
export function installSearch() {
  provideHook("syncEditedTextMasksForPage", (pageBox) => {
    remarkEditedSpans(pageBox);
    attachEditTextHandler(pageBox);
  });
  provideHook("attachPageToolHandlers", (pageBox) => attachEditTextHandler(pageBox));
  provideHook("syncAllEditedTextMasks", syncAllEditedTextMasks);
  provideHook("clearFindBar", clearFindBar);
  provideHook("resetModes", leaveEditText);
  provideHook("rearmTool", (buttonId) => {
    if (buttonId === EDIT_TEXT_ID) armEditText();
  });
  bindFindBar({ leaveOtherModes: () => hooks.resetModes() });
  document.getElementById(EDIT_TEXT_ID)?.addEventListener("click", armEditText);
  document.querySelector(".toolbar")?.addEventListener("click", onToolbarClick, true);
}

/**
 * The find state, the find bar's nodes and functions, and the edited-text masks' redraw.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    live: findStateProperties(),
    values: {
      ...findBarElements(),
      performSearch,
      replaceMatch: (index) => replaceMatch(index, { updateUI: updateSearchUI }),
      replaceAllMatches: () => replaceAllMatches({ updateUI: updateSearchUI }),
      clearSearchHighlights,
      highlightSearchResults,
      scrollToResult,
      updateSearchUI,
      syncAllEditedTextMasks,
    },
  };
}
