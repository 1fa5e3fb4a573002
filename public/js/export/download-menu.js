// The download options menu: the compression level (the suggested file
// name is derived when a level is chosen, and again whenever another
// document opens or the editor returns to its start) and the flatten check
// box. Levels
// other than "none" are offered only when the optimizer is part of the build.

import { ENGINE_AVAILABILITY } from "./engine-seams.js";
import { getOriginalPDFFilename } from "../state/document-name.js";

const PDF_ENDING = /\.pdf$/i;
const DEFAULT_BASE = "document";
const LEVEL_NONE = "none";

/** The base of derived file names: `originalPDFFilename` without ".pdf" (any case), else "document". */
export function outputBaseName(filename = getOriginalPDFFilename()) {
  return typeof filename === "string" && filename !== "" ? filename.replace(PDF_ENDING, "") : DEFAULT_BASE;
}

/** The suggested file name for `level`: base, "_" and the level unless "none", then ".pdf". */
export function downloadFileName(level, base = outputBaseName()) {
  return level === LEVEL_NONE ? `${base}.pdf` : `${base}_${level}.pdf`;
}

const menuParts = (document) => ({
  container: document.querySelector(".download-group"),
  toggle: document.getElementById("dropdown-toggle"),
  menu: document.getElementById("dropdown-menu"),
  button: document.getElementById("save-btn"),
  options: [...document.querySelectorAll("#dropdown-menu .compression-option")],
});

/** The level of the option that carries `selected`, else "none". */
export function selectedCompressionLevel(document = globalThis.document) {
  const selected = /** @type {HTMLElement | null} */ (
    document.querySelector("#dropdown-menu .compression-option.selected")
  );
  return selected?.dataset.compression ?? LEVEL_NONE;
}

/** True when the flatten check box is ticked. */
export function flattenRequested(document = globalThis.document) {
  return /** @type {HTMLInputElement | null} */ (document.getElementById("flatten-checkbox"))?.checked === true;
}

/**
 * Derives the Download button's file name again from the open document's
 * name and the level in force, so that no output is offered under the name
 * of a document opened earlier.
 */
export function refreshDownloadFileName(document = globalThis.document) {
  const button = document.getElementById("save-btn");
  if (button) button.dataset.filename = downloadFileName(selectedCompressionLevel(document));
}

function setMenuOpen(parts, open) {
  parts.menu.classList.toggle("show", open);
  parts.toggle.setAttribute("aria-expanded", String(open));
}

function chooseLevel(parts, option) {
  for (const other of parts.options) other.classList.toggle("selected", other === option);
  const level = option.dataset.compression;
  const title = option.querySelector(".option-title")?.textContent ?? level;
  const label = parts.button.querySelector(".btn-label");
  if (label) label.textContent = `Download (${title})`;
  parts.button.dataset.filename = downloadFileName(level);
  setMenuOpen(parts, false);
}

/**
 * Binds the menu: the toggle opens and closes it, a click outside the
 * download group or Escape closes it, choosing a level selects it, relabels the
 * Download button and fixes its file name. Hides the levels the build
 * cannot compress to.
 */
export function bindDownloadMenu({ document = globalThis.document, availability = ENGINE_AVAILABILITY } = {}) {
  const parts = menuParts(document);
  for (const option of parts.options) {
    if (!availability.optimize && option.dataset.compression !== LEVEL_NONE) option.style.display = "none";
    option.addEventListener("click", () => chooseLevel(parts, option));
  }
  parts.toggle.addEventListener("click", (event) => {
    event.stopPropagation();
    setMenuOpen(parts, !parts.menu.classList.contains("show"));
  });
  document.addEventListener("click", (event) => {
    if (!parts.container.contains(event.target)) setMenuOpen(parts, false);
  });
  document.addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Escape" || !parts.menu.classList.contains("show")) return;
      event.stopPropagation();
      setMenuOpen(parts, false);
      parts.toggle.focus();
    },
    true,
  );
}
