// The Inspect & Codes dialog: small document tools that answer in JSON,
// shown indented in the dialog and saved as a JSON file on request. Codes
// are added to the current page as pictures or read from the rendered
// pages; form data comes from the form helpers; signatures are checked by
// the editor bridge; recognised text comes from `ocrTextBlocks`. Every
// answer, decoded code text and imported file is shown as text only.

import { describeAddedAfter } from "/core/index.js";
import { elementMaps } from "../elements/element-maps.js";
import { nativeSaveOrDownload } from "../export/native-save.js";
import { counted, formSchemaOf, formValuesOf, ocrBlockReport, scanPagesForCodes, signatureVerdict } from "./reports.js";
import { byId, byIdOrNull, element, queryAll, queryOrNull } from "../dom.js";
import { getCurrentPdf, getOriginalDocxExportSourcePdfData } from "../state/loaded-state.js";
import { insertImage } from "../tools/image/insert.js";
import { hooks } from "../wiring/hooks.js";
import { verifySignatures } from "./signature-verifier.js";

const QR_POSITION = 36;
const STATUS_COLOURS = {
  error: ["#fee2e2", "#991b1b"],
  success: ["#dcfce7", "#166534"],
  warning: ["#fef3c7", "#92400e"],
};
// The signature verdict's look and the status kind that shows it.
const VERDICT_STATUS = { valid: "success", partial: "warning", invalid: "error", none: "error" };
const ACTIONS = [
  ["qr", "Add QR Code"],
  ["barcode", "Add Barcode"],
  ["scan-codes", "Scan Codes"],
  ["forms", "Inspect Forms"],
  ["form-values", "Export Values"],
  ["form-schema", "Export Schema"],
  ["form-import", "Import Values"],
  ["verify-signatures", "Verify Signatures"],
  ["ocr-blocks", "Review OCR Blocks"],
];

let remembered = null;

// The codes bundle, loaded on first use.
let codesModule = null;
function codes() {
  codesModule ??= import("/js/codes-core.js");
  return codesModule;
}

function buildBody(modal) {
  const body = modal.querySelector(".modal-body");
  if (!body || byIdOrNull("document-tools-status")) return;
  modal.querySelector(".modal-header .close-btn")?.setAttribute("id", "close-document-tools");
  const actions = element("div", { class: "document-tools-actions" });
  for (const [tool, label] of ACTIONS) {
    actions.append(element("button", { type: "button", class: "btn-secondary", "data-document-tool": tool }, label));
  }
  const input = element("input", { type: "file", id: "document-tools-form-import", accept: "application/json,.json" });
  input.hidden = true;
  const status = element("div", { id: "document-tools-status", class: "document-tools-status" });
  status.hidden = true;
  const output = element("pre", { id: "document-tools-output", class: "document-tools-output" });
  output.hidden = true;
  Object.assign(output.style, { maxHeight: "40vh", overflow: "auto", whiteSpace: "pre-wrap", wordBreak: "break-word" });
  const download = element(
    "button",
    { type: "button", id: "document-tools-download", class: "btn-secondary" },
    "Download JSON",
  );
  download.hidden = true;
  const done = element("button", { type: "button", id: "document-tools-close", class: "btn-primary" }, "Done");
  const buttons = element("div", { class: "modal-buttons" });
  buttons.append(download, done);
  body.append(
    element(
      "p",
      { class: "modal-lead" },
      "Shared Quillspan operations for document data, signatures, QR codes, barcodes, and OCR results.",
    ),
    actions,
    input,
    status,
    output,
    buttons,
  );
}

function showStatus(message, type = "info") {
  const status = byId("document-tools-status");
  const [background, color] = STATUS_COLOURS[type] ?? ["var(--bg-secondary, #f1f5f9)", "var(--text-primary, #0f172a)"];
  status.textContent = String(message);
  delete status.dataset.verdict;
  Object.assign(status.style, {
    background,
    color,
    padding: "8px 12px",
    borderRadius: "6px",
    margin: "12px 0",
    whiteSpace: "pre-line",
  });
  status.hidden = false;
}

function clearResult() {
  remembered = null;
  byId("document-tools-status").hidden = true;
  const output = byId("document-tools-output");
  output.textContent = "";
  output.hidden = true;
  byId("document-tools-download").hidden = true;
}

function showResult(value, filename) {
  const output = byId("document-tools-output");
  output.textContent = JSON.stringify(value, null, 2);
  output.hidden = false;
  remembered = { value, filename };
  byId("document-tools-download").hidden = !filename;
}

// The current page for inserting: the active thumbnail's page box, else the
// first page box at least partly in the window, else the first.
function currentPageBox() {
  const boxes = queryAll("#pdf-container .page[data-page-num]");
  const active = queryOrNull("#preview-pane .preview-item.active");
  const byActive = active && boxes.find((box) => box.dataset.pageNum === active.dataset.pageNum);
  if (byActive) return byActive;
  const inView = boxes.find((box) => {
    const rect = box.getBoundingClientRect();
    return rect.bottom > 0 && rect.top < window.innerHeight;
  });
  return inView ?? boxes[0] ?? null;
}

async function insertCode(dataUrlOf, question, emptyMessage, doneMessage) {
  const answer = window.prompt(question);
  if (answer === null) {
    clearResult();
    return;
  }
  if (answer.trim() === "") throw new Error(emptyMessage);
  const pageBox = currentPageBox();
  if (!pageBox) throw new Error("Load a PDF before inserting a code.");
  const dataUrl = await dataUrlOf(answer);
  await insertImage(dataUrl, pageBox, QR_POSITION, QR_POSITION);
  showStatus(doneMessage, "success");
}

function inspection() {
  return hooks.inspectEditorFormData();
}

function chooseImportFile() {
  const input = byId("document-tools-form-import", HTMLInputElement);
  input.value = "";
  input.click();
  showStatus("Choose a form-values JSON file.", "info");
}

/** Largest form-values file read: a form of thousands of fields is a few hundred KB. */
export const MAX_FORM_VALUES_FILE_BYTES = 8 * 1024 * 1024;
/** Deepest nesting of form values: an object of fields whose values may be lists. */
const MAX_FORM_VALUES_DEPTH = 8;
const FORM_VALUES_TOO_LARGE = "The file is larger than 8 MB, far more than the values of a form.";
const FORM_VALUES_TOO_DEEP = "The file nests its values too deeply to be form values.";

/** How deep `text`'s arrays and objects nest, outside its strings; stops counting past `limit`. */
function jsonNesting(text, limit) {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let index = 0; index < text.length && deepest <= limit; index++) {
    const char = text[index];
    if (inString) {
      if (char === "\\") index++;
      else if (char === '"') inString = false;
    } else if (char === '"') inString = true;
    else if (char === "{" || char === "[") deepest = Math.max(deepest, ++depth);
    else if (char === "}" || char === "]") depth--;
  }
  return deepest;
}

// The file's values, refused before reading when the file is far larger than
// any form's values, and before parsing when it nests deeper than they can.
async function readFormValues(file) {
  if (file.size > MAX_FORM_VALUES_FILE_BYTES) throw new Error(FORM_VALUES_TOO_LARGE);
  const text = await file.text();
  if (jsonNesting(text, MAX_FORM_VALUES_DEPTH) > MAX_FORM_VALUES_DEPTH) throw new Error(FORM_VALUES_TOO_DEEP);
  return JSON.parse(text);
}

async function importChosenFile() {
  const file = byId("document-tools-form-import", HTMLInputElement).files?.[0];
  if (!file) return;
  try {
    const values = await readFormValues(file);
    const answer = await hooks.importEditorFormValues(values);
    showResult(answer, null);
    showStatus(`Updated ${counted(answer.updated.length, "field")}. Save the PDF to persist them.`, "success");
  } catch (error) {
    showStatus(error?.message ?? String(error), "error");
  }
}

function loadedBytes() {
  const original = getOriginalDocxExportSourcePdfData();
  if (original && original.length > 0) return original;
  return null;
}

async function sourceBytes() {
  const bytes = loadedBytes() ?? (getCurrentPdf() ? await getCurrentPdf().getData() : null);
  if (!bytes) throw new Error("Load a PDF before inspecting signatures.");
  return bytes;
}

const RUNNERS = {
  qr: () =>
    insertCode(
      async (value) =>
        (await codes()).generateQrCodeDataUrl(value.trim(), { width: 512, margin: 2, errorCorrectionLevel: "M" }),
      "Text or URL for the QR code:",
      "QR code value is required.",
      "QR code added to the current page.",
    ),
  barcode: () =>
    insertCode(
      async (value) => (await codes()).generateBarcodeDataUrl(value.trim()),
      "Value for the CODE128 barcode:",
      "Barcode value is required.",
      "Barcode added to the current page.",
    ),
  "scan-codes": async () => {
    const report = await scanCodes();
    showResult(report, "quillspan-codes.json");
    showStatus(`Found ${counted(report.codes.length, "code")}.`, "success");
  },
  forms: async () => {
    const report = await inspection();
    showResult(report, "quillspan-form-inspection.json");
    showStatus(`Found ${counted(report.fieldCount, "form field")}.`, "success");
  },
  "form-values": async () => {
    showResult(formValuesOf(await inspection()), "quillspan-form-values.json");
    showStatus("Form values are ready to download.", "success");
  },
  "form-schema": async () => {
    showResult(formSchemaOf(await inspection()), "quillspan-form-schema.json");
    showStatus("Form JSON Schema is ready to download.", "success");
  },
  "form-import": async () => chooseImportFile(),
  "verify-signatures": async () => {
    const bytes = await sourceBytes();
    const report = await verifySignatures(bytes);
    showResult(report, "quillspan-signature-report.json");
    const verdict = signatureVerdict(report, (entry) =>
      describeAddedAfter(new Uint8Array(bytes), entry.byteRange[2] + entry.byteRange[3]),
    );
    showStatus([verdict.title, ...verdict.lines].join("\n"), VERDICT_STATUS[verdict.look]);
    byId("document-tools-status").dataset.verdict = verdict.look;
  },
  "ocr-blocks": async () => {
    const report = ocrBlockReport(elementMaps.ocrTextBlocks);
    showResult(report, "quillspan-ocr-blocks.json");
    showStatus(`Collected ${counted(report.blockCount, "OCR block")}.`, "success");
  },
};

async function handleAction(button) {
  button.disabled = true;
  showStatus("Working…");
  try {
    await RUNNERS[button.dataset.documentTool]();
  } catch (error) {
    showStatus(error instanceof Error ? error.message : String(error), "error");
  } finally {
    button.disabled = false;
  }
}

async function downloadRemembered() {
  if (!remembered?.filename) return;
  const text = `${JSON.stringify(remembered.value, null, 2)}\n`;
  await nativeSaveOrDownload(
    new Blob([text], { type: "application/json;charset=utf-8" }),
    remembered.filename,
    "JSON",
    ["json"],
  );
}

function hide() {
  byId("document-tools-modal").style.display = "none";
}

function isShown(node) {
  const rect = node.getBoundingClientRect();
  if (rect.width === 0 || rect.height === 0) return false;
  if (node instanceof HTMLImageElement && !(node.complete && node.naturalWidth > 0)) return false;
  if (node instanceof HTMLCanvasElement && (node.width === 0 || node.height === 0)) return false;
  const style = getComputedStyle(node);
  return style.visibility !== "hidden" && style.display !== "none";
}

// The page as it stands: its rendered canvas with the pictures and drawn
// canvases added on it since (a code just inserted among them) painted in
// at their shown place and size; the canvas itself when nothing was added.
function pageSurface(box) {
  const canvas = box.querySelector("canvas");
  if (!canvas || canvas.width === 0 || canvas.height === 0) return canvas;
  const base = canvas.getBoundingClientRect();
  const layers = [...box.querySelectorAll("img, canvas")].filter((node) => node !== canvas && isShown(node));
  if (layers.length === 0 || base.width === 0 || base.height === 0) return canvas;
  const surface = document.createElement("canvas");
  surface.width = canvas.width;
  surface.height = canvas.height;
  const context = surface.getContext("2d", { willReadFrequently: true });
  if (!context) return canvas;
  context.drawImage(canvas, 0, 0);
  const scaleX = canvas.width / base.width;
  const scaleY = canvas.height / base.height;
  for (const node of layers) {
    const rect = node.getBoundingClientRect();
    context.drawImage(
      node,
      (rect.left - base.left) * scaleX,
      (rect.top - base.top) * scaleY,
      rect.width * scaleX,
      rect.height * scaleY,
    );
  }
  return surface;
}

/** The code scan of every page box as it stands, with the elements added since it was rendered. */
export async function scanCodes() {
  const boxes = queryAll("#pdf-container .page[data-page-num]");
  if (boxes.length === 0) throw new Error("Load a PDF before scanning codes.");
  const { scanCanvasForCodes } = await codes();
  const pages = boxes.map((box) => ({ number: Number(box.dataset.pageNum), canvas: pageSurface(box) }));
  return scanPagesForCodes(pages, (canvas) => scanCanvasForCodes(canvas));
}

/** Builds the dialog's body and wires its entry, actions and buttons. */
export function setupDocumentToolsUI() {
  const modal = byIdOrNull("document-tools-modal");
  if (!modal) return;
  buildBody(modal);
  byIdOrNull("document-tools-mode")?.addEventListener("click", () => {
    for (const menu of document.querySelectorAll(".toolbar-dropdown-content")) menu.classList.remove("show");
    clearResult();
    modal.style.display = "flex";
  });
  for (const button of modal.querySelectorAll("[data-document-tool]")) {
    button.addEventListener("click", () => handleAction(button));
  }
  byId("document-tools-form-import").addEventListener("change", () => importChosenFile());
  byId("document-tools-download").addEventListener("click", () => downloadRemembered());
  byIdOrNull("close-document-tools")?.addEventListener("click", hide);
  byId("document-tools-close").addEventListener("click", hide);
  modal.addEventListener("click", (event) => {
    if (event.target === modal) hide();
  });
}

export { codes as loadCodesModule };
