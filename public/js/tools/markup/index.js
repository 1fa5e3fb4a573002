// Entry of the text-markup tool: its registration for "highlights" (node
// builder and delete path, made when this module is imported), the three
// markup buttons and their swatches, the drag on each page's text layer,
// the tool's exit from the tool modes, and `deleteHighlight` on window.

import { markDocumentChanged } from "../../elements/editor-state.js";
import { registerElementTool } from "../../elements/node-builders.js";
import { provideHook } from "../../wiring/hooks.js";
import { isModeOn, setMode } from "../modes/flags.js";
import { hidePicker, hidePickerOnOutsideClick, showPickerAt } from "../modes/pickers.js";
import { resetModes } from "../modes/reset.js";
import { toggleTextSelection } from "../modes/text-selection.js";
import {
  buildMarkupNodes,
  clearPreviews,
  deleteHighlight,
  drawPreviews,
  finalizeMarkup,
  getSpansBetweenPoints,
  markupSettings,
  selectHighlight,
  selectedMarkup,
} from "./markup.js";
import { byIdOrNull } from "../../dom.js";

export { deleteHighlight, finalizeMarkup, getSpansBetweenPoints, selectHighlight };

/** A drag shorter than this (px) only clears its previews. */
const MIN_DRAG = 5;
const MODES = Object.freeze({
  highlight: { buttonId: "highlight-mode", flag: "isHighlightMode", pickerId: "highlight-color-picker" },
  strikethrough: { buttonId: "strikethrough-mode", flag: "isStrikethroughMode", pickerId: "line-color-picker" },
  underline: { buttonId: "underline-mode", flag: "isUnderlineMode", pickerId: "line-color-picker" },
});
const KEEP_PICKERS =
  ".highlight-color-option, .line-color-option, #highlight-mode, #strikethrough-mode, #underline-mode, " +
  ".toolbar-dropdown, .toolbar-dropdown-content";

registerElementTool("highlights", {
  buildNode: buildMarkupNodes,
  deleteNode: (node, pageNum) => deleteHighlight(pageNum, node.dataset.elementId),
});

function activeType() {
  return Object.entries(MODES).find(([, mode]) => isModeOn(mode.flag))?.[0] ?? null;
}

function armMarkup(type, button) {
  resetModes();
  const mode = MODES[type];
  setMode(mode.flag, true);
  markupSettings.currentMarkupType = type;
  button.classList.add("active");
  toggleTextSelection(type);
  showPickerAt(byIdOrNull(mode.pickerId), byIdOrNull("markup-dropdown-btn") ?? button);
}

function onPagePress(event, pageBox) {
  if (!activeType() || event.button !== 0) return;
  if (!(event.target instanceof Element) || !event.target.closest(".textLayer")) return;
  event.preventDefault();
  const start = { x: event.clientX, y: event.clientY };
  const textLayer = pageBox.querySelector(".textLayer");
  const move = (moveEvent) => {
    const covered = getSpansBetweenPoints(
      textLayer,
      start.x,
      start.y,
      moveEvent.clientX,
      moveEvent.clientY,
      pageBox.getBoundingClientRect(),
    );
    drawPreviews(pageBox, covered);
  };
  const up = (upEvent) => {
    document.removeEventListener("mousemove", move);
    document.removeEventListener("mouseup", up);
    if (Math.hypot(upEvent.clientX - start.x, upEvent.clientY - start.y) > MIN_DRAG) {
      finalizeMarkup(pageBox, start.x, start.y, upEvent.clientX, upEvent.clientY);
    } else {
      clearPreviews(pageBox);
    }
  };
  document.addEventListener("mousemove", move);
  document.addEventListener("mouseup", up);
}

function attachPageHandler(pageBox) {
  if (pageBox.dataset.markupHandler === "true") return;
  pageBox.dataset.markupHandler = "true";
  pageBox.addEventListener("mousedown", (event) => onPagePress(event, pageBox));
}

function chooseSwatch(option, className) {
  for (const other of document.querySelectorAll(`.${className}`)) other.classList.toggle("selected", other === option);
}

function onHighlightSwatch(option) {
  chooseSwatch(option, "highlight-color-option");
  markupSettings.currentHighlightColor = option.dataset.color;
  const style = byIdOrNull("highlight-selection-style");
  if (style) style.textContent = `.page.highlight-mode .textLayer ::selection { background: ${option.dataset.color}; }`;
}

function onLineSwatch(option) {
  chooseSwatch(option, "line-color-option");
  markupSettings.currentLineColor = option.dataset.color;
  const selected = selectedMarkup();
  if (!selected || selected.record.type === "highlight") return;
  selected.record.color = option.dataset.color;
  for (const node of selected.nodes) node.style.color = option.dataset.color;
  markDocumentChanged();
}

function bindSwatches(pickerId, className, onChoose) {
  for (const option of document.querySelectorAll(`#${pickerId} .${className}`)) {
    option.addEventListener("click", () => onChoose(option));
    option.addEventListener("touchend", (event) => {
      event.preventDefault();
      onChoose(option);
    });
  }
  hidePickerOnOutsideClick(byIdOrNull(pickerId), KEEP_PICKERS);
}

/** Binds the markup buttons and swatches and registers the page handler. */
export function installMarkup() {
  for (const [type, mode] of Object.entries(MODES)) {
    byIdOrNull(mode.buttonId)?.addEventListener("click", (event) => armMarkup(type, event.currentTarget));
  }
  bindSwatches("highlight-color-picker", "highlight-color-option", onHighlightSwatch);
  bindSwatches("line-color-picker", "line-color-option", onLineSwatch);
  provideHook("attachPageToolHandlers", (pageBox) => attachPageHandler(pageBox));
  provideHook("resetModes", () => {
    for (const box of document.querySelectorAll("#pdf-container .page")) clearPreviews(box);
    hidePicker(byIdOrNull("highlight-color-picker"));
    hidePicker(byIdOrNull("line-color-picker"));
  });
  for (const pageBox of document.querySelectorAll("#pdf-container .page")) attachPageHandler(pageBox);
}

/**
 * `deleteHighlight`, for the page's other scripts.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { deleteHighlight } };
}
