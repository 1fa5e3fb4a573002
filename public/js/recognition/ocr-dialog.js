// The OCR dialog: recognises the text of the current page or of every page
// as shown, through the host's recognition service, page by page; keeps the
// recognised lines in `ocrTextBlocks` (which the export writes as invisible
// text) with a selectable layer over each page, and can copy the text.

import { elementMaps } from "../elements/element-maps.js";
import { ensurePageCanvasRendered } from "../render/lazy-canvas.js";
import { addOcrTextLayer } from "./ocr-layer.js";
import { byId, byIdOrNull, queryOrNull } from "../dom.js";
import { pngOfCanvas } from "./page-image.js";
import { desktopApi, showToast } from "../wiring/classic-globals.js";
import { hooks } from "../wiring/hooks.js";

const CLOSE_DELAY_MS = 2000;
const STATUS_COLOURS = {
  error: ["#fee2e2", "#991b1b"],
  success: ["#dcfce7", "#166534"],
  warning: ["#fef3c7", "#92400e"],
  info: ["#e0f2fe", "#0369a1"],
};

function labelled(tag, text, attributes = {}) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
}

function checkbox(id, text, checked) {
  const label = labelled("label", undefined, { class: "ocr-option" });
  const input = labelled("input", undefined, { type: "checkbox", id });
  input.checked = checked;
  label.append(input, document.createTextNode(` ${text}`));
  return label;
}

// The dialog's body and buttons, built once into the empty modal.
function buildDialogBody(modal) {
  const body = modal.querySelector(".modal-body");
  if (!body || byIdOrNull("ocr-start")) return;
  modal.querySelector(".modal-header .close-btn")?.setAttribute("id", "close-ocr");
  const lead = labelled("p", "Extract text from scanned pages or images using native OCR.", { class: "modal-lead" });
  const pagesLabel = labelled("label", "Pages to Process", { for: "ocr-pages" });
  const pages = labelled("select", undefined, { id: "ocr-pages" });
  pages.append(
    labelled("option", "Current Page", { value: "current" }),
    labelled("option", "All Pages", { value: "all" }),
  );
  const status = labelled("div", undefined, { id: "ocr-status", class: "ocr-status" });
  status.hidden = true;
  const progress = labelled("div", undefined, { id: "ocr-progress", class: "ocr-progress" });
  progress.hidden = true;
  const track = labelled("div", undefined, { class: "ocr-progress-track" });
  Object.assign(track.style, { background: "#e5e7eb", borderRadius: "4px", height: "8px", overflow: "hidden" });
  const bar = labelled("div", undefined, { id: "ocr-progress-bar" });
  Object.assign(bar.style, { width: "0%", height: "100%", background: "#2563eb" });
  track.append(bar);
  progress.append(track, labelled("div", "Processing...", { id: "ocr-progress-text" }));
  const buttons = labelled("div", undefined, { class: "modal-buttons" });
  buttons.append(
    labelled("button", "Cancel", { type: "button", id: "ocr-cancel", class: "btn-secondary" }),
    labelled("button", "Start OCR", { type: "button", id: "ocr-start", class: "btn-primary" }),
  );
  body.append(
    lead,
    pagesLabel,
    pages,
    checkbox("ocr-add-layer", "Add searchable text layer to PDF", true),
    checkbox("ocr-copy-text", "Copy extracted text to clipboard", false),
    status,
    progress,
    buttons,
  );
}

/** Shows `message` as plain text in the status box, coloured by `type`. */
export function showOcrStatus(message, type) {
  const status = byIdOrNull("ocr-status");
  if (!status) return;
  const [background, color] = STATUS_COLOURS[type] ?? STATUS_COLOURS.info;
  status.textContent = String(message);
  Object.assign(status.style, { background, color, padding: "8px 12px", borderRadius: "6px", marginTop: "12px" });
  status.hidden = false;
}

// The secondary button: "Cancel" before a run, "Close" once a run has
// ended (there is nothing left to cancel then).
function setDismissLabel(text) {
  const dismiss = byIdOrNull("ocr-cancel", HTMLButtonElement);
  if (dismiss) dismiss.textContent = text;
}

/** Hides the status and progress and makes "Start OCR" ready again; the secondary button reads "Cancel". */
export function resetOcrModal() {
  setDismissLabel("Cancel");
  const status = byIdOrNull("ocr-status");
  const progress = byIdOrNull("ocr-progress");
  const bar = byIdOrNull("ocr-progress-bar");
  const start = byIdOrNull("ocr-start", HTMLButtonElement);
  if (status) status.hidden = true;
  if (progress) progress.hidden = true;
  if (bar) bar.style.width = "0%";
  if (start) {
    start.disabled = false;
    start.textContent = "Start OCR";
  }
}

// The pending close of a finished run, cleared when the dialog is opened
// again or closed, so that it cannot close a dialog opened since.
let closeTimer = null;

function hideDialog() {
  clearTimeout(closeTimer);
  closeTimer = null;
  const modal = byIdOrNull("ocr-modal");
  if (modal) modal.style.display = "none";
  resetOcrModal();
}

const pageBoxes = () => [...document.querySelectorAll("#pdf-container .page")];

// The visible page numbers to recognise: all, or the current one (the
// active thumbnail's, else the first page box's, else 1).
function pagesToProcess(choice) {
  if (choice === "all") return pageBoxes().map((_, index) => index + 1);
  const active = queryOrNull("#preview-pane .preview-item.active");
  const first = queryOrNull("#pdf-container .page[data-page-num]");
  return [Number.parseInt(active?.dataset.pageNum ?? first?.dataset.pageNum ?? "1", 10) || 1];
}

function setProgress(done, count, text) {
  byId("ocr-progress-bar").style.width = `${Math.round((done / count) * 100)}%`;
  byId("ocr-progress-text").textContent = text;
}

// Copies through the host's clipboard service, then the webview's
// clipboard, then a selected text area and the copy command.
async function copyText(text) {
  const attempts = [
    () => window.__QUILLSPAN_HOST__?.clipboardManager?.writeText(text),
    () => navigator.clipboard?.writeText(text),
  ];
  for (const attempt of attempts) {
    try {
      const pending = attempt();
      if (pending === undefined) continue;
      await pending;
      return true;
    } catch {
      // The next method may work.
    }
  }
  const area = document.createElement("textarea");
  area.value = text;
  Object.assign(area.style, { position: "fixed", left: "-9999px", opacity: "0" });
  document.body.append(area);
  try {
    area.select();
    return document.execCommand("copy") === true;
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

async function recognisePage(number, { addLayer, collected }) {
  const pageBox = queryOrNull(`#pdf-container .page[data-page-num="${number}"]`);
  if (!pageBox || !pageBox.querySelector("canvas")) return false;
  // A long document renders its canvases as they come into view: recognise
  // what the page shows, not an empty canvas.
  if (!(await ensurePageCanvasRendered(pageBox))) throw new Error(`Page ${number} could not be rendered.`);
  const canvas = pageBox.querySelector("canvas");
  const imageData = await pngOfCanvas(/** @type {HTMLCanvasElement} */ (canvas));
  const answer = await desktopApi().performOcr(imageData, null);
  if (answer?.success === true) {
    collected.push(`--- Page ${number} ---\n${answer.full_text ?? ""}\n\n`);
    const blocks = Array.isArray(answer.text_blocks) ? answer.text_blocks : [];
    if (addLayer && blocks.length > 0) {
      elementMaps.ocrTextBlocks.set(Number(pageBox.dataset.originalPage), blocks);
      addOcrTextLayer(pageBox, blocks, canvas.width, canvas.height);
    }
  } else {
    showOcrStatus(`Page ${number}: ${answer?.error ?? "Unknown error"}`, "error");
  }
  return true;
}

async function finish(collected, { addLayer, copy }) {
  const text = collected.join("").trim();
  if (copy && text !== "") {
    if (await copyText(text)) {
      showOcrStatus("Text extracted and copied to clipboard!", "success");
    } else {
      // Published for other programs: the recognised text no clipboard took.
      hooks.publishWindowValue("lastOcrText", text);
      console.log(text);
      showOcrStatus("Text extracted! Press Cmd+C to copy or check console.", "warning");
    }
  } else {
    showOcrStatus(addLayer ? "Searchable text layer added to pages!" : "OCR complete!", "success");
  }
}

async function startOcr() {
  const start = byIdOrNull("ocr-start", HTMLButtonElement);
  const options = {
    addLayer: byId("ocr-add-layer", HTMLInputElement).checked,
    copy: byId("ocr-copy-text", HTMLInputElement).checked,
  };
  start.disabled = true;
  start.textContent = "Processing...";
  byId("ocr-progress").hidden = false;
  byId("ocr-status").hidden = true;
  try {
    const numbers = pagesToProcess(byId("ocr-pages", HTMLSelectElement).value || "current");
    const collected = [];
    let done = 0;
    for (const number of numbers) {
      setProgress(done, numbers.length, `Processing page ${number} of ${numbers.length}...`);
      if (await recognisePage(number, { ...options, collected })) done += 1;
    }
    setProgress(1, 1, "Complete!");
    await finish(collected, options);
    closeTimer = setTimeout(hideDialog, CLOSE_DELAY_MS);
  } catch (error) {
    showOcrStatus(`Error: ${error?.message ?? String(error)}`, "error");
  } finally {
    start.disabled = false;
    start.textContent = "Start OCR";
    setDismissLabel("Close");
  }
}

async function openDialog() {
  const availability = await desktopApi()
    .isOcrAvailable()
    .catch(() => null);
  if (availability?.available !== true) {
    showToast("OCR is not available on this platform", "error");
    return;
  }
  clearTimeout(closeTimer);
  closeTimer = null;
  for (const menu of document.querySelectorAll(".toolbar-dropdown-content")) menu.classList.remove("show");
  byId("ocr-modal").style.display = "flex";
}

/** Builds the dialog's body and wires its buttons and the toolbar entry. */
export function setupOcrUI() {
  const modal = byIdOrNull("ocr-modal");
  if (!modal) return;
  buildDialogBody(modal);
  byIdOrNull("ocr-btn")?.addEventListener("click", () => openDialog());
  byIdOrNull("close-ocr")?.addEventListener("click", hideDialog);
  byIdOrNull("ocr-cancel")?.addEventListener("click", hideDialog);
  modal.addEventListener("click", (event) => {
    if (event.target === modal) hideDialog();
  });
  byIdOrNull("ocr-start")?.addEventListener("click", () => startOcr());
}

/**
 * The recognised text kept when no clipboard took it: published once made (lazy).
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {};
}
