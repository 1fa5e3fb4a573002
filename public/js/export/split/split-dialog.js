// The split dialog: the three choices, the range and interval panels, the
// preview of the part names, and the Split PDF button that runs
// `executeSplit`.

import { allPageBoxes } from "../../render/page-lookup.js";
import { getCurrentPdf } from "../document-access.js";
import { buildSplits, describeSplitRangeProblem, parseSplitInterval, parseSplitRangeSpec } from "./split-ranges.js";
import { byId } from "../../dom.js";
import { DAMAGED_DOCUMENT, messageForUser } from "../../wiring/user-words.js";

const SVG_NS = "http://www.w3.org/2000/svg";
const BUTTON_LABEL = "Split PDF";
const BUSY_LABEL = "Splitting...";

function parts(document) {
  const byId = (id) => document.getElementById(id);
  return {
    document,
    modal: byId("split-modal"),
    options: [...byId("split-modal").querySelectorAll(".split-option")],
    rangePanel: byId("split-custom-range"),
    rangeField: byId("split-page-ranges"),
    intervalPanel: byId("split-interval-range"),
    intervalField: byId("split-interval-pages"),
    count: byId("split-file-count"),
    grid: byId("split-preview-grid"),
    execute: byId("execute-split"),
    cancel: byId("cancel-split"),
    close: byId("close-split"),
  };
}

/** The page count the dialog works with: the editor's page boxes, else the loaded document's pages. */
export function splitPageCount(document = globalThis.document) {
  const boxes = allPageBoxes(document).length;
  return boxes > 0 ? boxes : (getCurrentPdf()?.numPages ?? 0);
}

function documentIcon(document) {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("width", "16");
  svg.setAttribute("height", "16");
  svg.setAttribute("aria-hidden", "true");
  const path = document.createElementNS(SVG_NS, "path");
  path.setAttribute("d", "M6 2h8l4 4v16H6z M14 2v4h4");
  path.setAttribute("fill", "none");
  path.setAttribute("stroke", "currentColor");
  path.setAttribute("stroke-width", "1.5");
  svg.appendChild(path);
  return svg;
}

function selectedType(ui) {
  return ui.options.find((option) => option.classList.contains("selected"))?.dataset.option ?? "single";
}

function refreshPreview(ui) {
  const type = selectedType(ui);
  const names = buildSplits(type, splitPageCount(ui.document), {
    rangeStr: ui.rangeField.value,
    interval: parseSplitInterval(ui.intervalField.value),
  }).map((split) => split.name);
  ui.count.textContent = `${names.length} files`;
  ui.grid.replaceChildren(
    ...names.map((name) => {
      const item = ui.document.createElement("div");
      item.className = "split-preview-item";
      const label = ui.document.createElement("span");
      label.textContent = name;
      item.append(documentIcon(ui.document), label);
      return item;
    }),
  );
}

function choose(ui, type) {
  for (const option of ui.options) option.classList.toggle("selected", option.dataset.option === type);
  ui.rangePanel.classList.toggle("show", type === "range");
  ui.intervalPanel.classList.toggle("show", type === "interval");
  refreshPreview(ui);
}

function hide(ui) {
  ui.modal.style.display = "none";
}

async function runSplit(ui, executeSplit) {
  const type = selectedType(ui);
  if (type === "range") {
    const total = splitPageCount(ui.document);
    const problem = describeSplitRangeProblem(parseSplitRangeSpec(ui.rangeField.value, total), total);
    if (problem) {
      window.alert(problem);
      ui.rangeField.focus();
      return;
    }
  }
  ui.execute.disabled = true;
  ui.execute.textContent = BUSY_LABEL;
  try {
    const produced = await executeSplit(type, ui.rangeField.value, parseSplitInterval(ui.intervalField.value), "");
    if (produced > 0) hide(ui);
  } catch (error) {
    console.error("Split failed:", error);
    window.alert(`Error splitting PDF: ${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
  } finally {
    ui.execute.disabled = false;
    ui.execute.textContent = BUTTON_LABEL;
  }
}

/**
 * Binds the Page menu's Split item and the dialog: the item opens it with
 * "single" chosen; the choices and fields refresh the preview; "×",
 * Cancel and the backdrop hide it; Split PDF checks the ranges and runs
 * `executeSplit`.
 */
export function bindSplitDialog(executeSplit, { document = globalThis.document } = {}) {
  const ui = parts(document);
  byId("split-mode", HTMLElement, document).addEventListener("click", () => {
    ui.modal.style.display = "block";
    choose(ui, "single");
  });
  for (const option of ui.options) option.addEventListener("click", () => choose(ui, option.dataset.option));
  ui.rangeField.addEventListener("input", () => refreshPreview(ui));
  ui.intervalField.addEventListener("input", () => refreshPreview(ui));
  ui.cancel.addEventListener("click", () => hide(ui));
  ui.close.addEventListener("click", () => hide(ui));
  ui.modal.addEventListener("click", (event) => {
    if (event.target === ui.modal) hide(ui);
  });
  ui.execute.addEventListener("click", () => runSplit(ui, executeSplit));
}
