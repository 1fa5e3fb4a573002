// The toolbar's collapse, its T shortcut, and the registry of the buttons
// that stay disabled until a document is open.

import { byId } from "../dom.js";

/**
 * Identifiers of the buttons that are disabled while no document is open,
 * in the registry's order: the first nineteen tools, Export JPG, the ten
 * later tools, then Split.
 */
export const TOOLBAR_BUTTON_IDS = [
  "default-mode",
  "text-mode",
  "box-mode",
  "signature-mode",
  "table-mode",
  "image-mode",
  "lock-mode",
  "watermark-mode",
  "template-mode",
  "edit-text-mode",
  "black-box-mode",
  "rotate-mode",
  "search-mode",
  "highlight-mode",
  "strikethrough-mode",
  "underline-mode",
  "draw-mode",
  "table-extract-mode",
  "docx-export-btn",
  "jpg-export-btn",
  "print-mode",
  "metadata-mode",
  "page-numbers-mode",
  "extract-images-mode",
  "crop-mode",
  "rectangle-mode",
  "circle-mode",
  "line-mode",
  "arrow-mode",
  "comment-mode",
  "split-mode",
];

/**
 * Builds the registry from the markup and disables every button in it.
 * Throws when the markup lacks one of the buttons.
 */
export function createToolbarButtons() {
  return TOOLBAR_BUTTON_IDS.map((id) => {
    const button = byId(id, HTMLButtonElement);
    button.disabled = true;
    return button;
  });
}

/** Collapses or expands the toolbar; the page area follows through the body class. */
export function toggleToolbar() {
  document.querySelector(".toolbar").classList.toggle("collapsed");
  document.body.classList.toggle("toolbar-collapsed");
}

function isTypingTarget(node) {
  if (!(node instanceof HTMLElement)) return false;
  return node.isContentEditable || node.closest("input, textarea") !== null;
}

function onToolbarKey(event) {
  if (event.key !== "t" && event.key !== "T") return;
  if (isTypingTarget(event.target) || isTypingTarget(document.activeElement)) return;
  toggleToolbar();
}

export function bindToolbar() {
  document.getElementById("toolbar-toggle").addEventListener("click", toggleToolbar);
  document.addEventListener("keydown", onToolbarKey);
}
