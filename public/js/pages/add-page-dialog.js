// The Add Pages dialog: append PDF files, or insert a blank page. It
// closes with its ×, a click on its backdrop, or after a choice.

import { hooks } from "../wiring/hooks.js";
import { byIdOrNull } from "../dom.js";

const MODAL_ID = "add-page-modal";
const CHOOSER_ID = "add-pdf-input";

const modal = () => document.getElementById(MODAL_ID);

/** Shows the Add Pages dialog. */
export function openAddPageDialog() {
  const node = modal();
  if (node) node.style.display = "block";
}

/** Hides the Add Pages dialog. */
export function closeAddPageDialog() {
  const node = modal();
  if (node) node.style.display = "none";
}

function choiceButton(id, label, onChoose) {
  const button = document.createElement("button");
  button.type = "button";
  button.id = id;
  button.className = "add-page-choice";
  button.textContent = label;
  button.addEventListener("click", onChoose);
  return button;
}

/**
 * Fills the dialog's body with its two choices and binds its closing.
 * `addBlankPage()` inserts the blank page.
 */
export function bindAddPageDialog({ addBlankPage }) {
  const node = modal();
  const chooser = byIdOrNull(CHOOSER_ID, HTMLInputElement);
  if (!node) return;
  const body = node.querySelector(".modal-body");
  body?.replaceChildren(
    choiceButton("add-pdf-btn", "Select PDF(s)", () => chooser?.click()),
    choiceButton("add-blank-page-btn", "Blank Page", () => {
      closeAddPageDialog();
      addBlankPage();
    }),
  );
  node.querySelector(".close-btn")?.addEventListener("click", closeAddPageDialog);
  node.addEventListener("click", (event) => {
    if (event.target === node) closeAddPageDialog();
  });
  chooser?.addEventListener("change", async () => {
    const files = Array.from(chooser.files ?? []);
    closeAddPageDialog();
    try {
      if (files.length > 0) await hooks.appendMultiplePdfs(files);
    } finally {
      chooser.value = "";
    }
  });
}
