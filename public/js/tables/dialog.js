// The Extract Tables dialog: runs the table extractor over the open
// document (the redacted export while redactions are pending, so that no
// covered text is extracted), previews every table found and saves the
// whole CSV text as "extracted_tables.csv".

import { nativeSaveOrDownload } from "../export/native-save.js";
import { exportPdfBytes } from "../export/generate-pdf.js";
import { hasPendingRedactions } from "../export/text-removals.js";
import { getCurrentPdf, getDecryptedPdfData } from "../state/loaded-state.js";
import { counted } from "./preview-model.js";
import { displayExtractedTables, showMessage } from "./preview.js";
import { byId, byIdOrNull, element } from "../dom.js";

const CSV_NAME = "extracted_tables.csv";
const REDACTION_FAILURE = "Could not apply your redactions.";
const PREVIEW_MAX_HEIGHT = "400px";

let lastResult = null;

/** The result of the last extraction, or null. */
export function getLastTableResult() {
  return lastResult;
}

function buildBody(modal) {
  const body = modal.querySelector(".modal-body");
  if (!body || byIdOrNull("table-extract-loading")) return;
  modal.querySelector(".modal-header .close-btn")?.setAttribute("id", "close-table-extract");
  const loading = element("div", { id: "table-extract-loading", class: "table-extract-loading" });
  loading.append(
    element("h4", {}, "Extracting Tables"),
    element("p", {}, "Analyzing PDF content and identifying tables..."),
  );
  const results = element("div", { id: "table-extract-results", class: "table-extract-results" });
  results.hidden = true;
  const container = element("div", { id: "table-extract-tables-container", class: "table-extract-tables-container" });
  Object.assign(container.style, { maxHeight: PREVIEW_MAX_HEIGHT, overflow: "auto" });
  const buttons = element("div", { class: "modal-buttons" });
  const download = element("button", { type: "button", id: "download-csv-data", class: "insert-btn" }, "Download CSV");
  download.disabled = true;
  buttons.append(
    element("button", { type: "button", id: "close-table-results", class: "clear-btn" }, "Close"),
    download,
  );
  results.append(element("p", { id: "tables-found-count" }), container, buttons);
  body.append(loading, results);
}

/**
 * The bytes to read: the export of the edited document while redactions
 * are pending, else the decrypted bytes of the open file, else the bytes
 * the open pdf.js document reports.
 */
export async function tableSourceBytes() {
  if (hasPendingRedactions()) {
    let output;
    try {
      output = await exportPdfBytes({ skipPassword: true });
    } catch (error) {
      const cause = error?.message ?? String(error);
      throw new Error(cause ? `${REDACTION_FAILURE} ${cause}` : REDACTION_FAILURE);
    }
    if (!output?.bytes) throw new Error(REDACTION_FAILURE);
    return output.bytes;
  }
  const decrypted = getDecryptedPdfData();
  if (decrypted && decrypted.length > 0) return decrypted;
  return getCurrentPdf().getData();
}

function showResults() {
  byId("table-extract-loading").hidden = true;
  byId("table-extract-results").hidden = false;
}

async function runExtraction(extract) {
  if (!getCurrentPdf()) return;
  const modal = byIdOrNull("table-extract-modal");
  const download = byId("download-csv-data", HTMLButtonElement);
  byId("table-extract-loading").hidden = false;
  byId("table-extract-results").hidden = true;
  download.disabled = true;
  modal.style.display = "flex";
  const container = byId("table-extract-tables-container");
  try {
    const bytes = await tableSourceBytes();
    const result = await extract(new Blob([bytes], { type: "application/pdf" }), {
      combineByHeaders: true,
      combineByColumns: false,
      onError: (error) => console.error("Table extraction failed:", error),
    });
    lastResult = result;
    showResults();
    byId("tables-found-count").textContent = `${counted(result.tablesFound, "table")} found`;
    displayExtractedTables(container, result.csvData);
    download.disabled = !(result.tablesFound > 0);
  } catch (error) {
    showResults();
    byId("tables-found-count").textContent = "Extraction failed";
    showMessage(container, "Extraction Failed", `Unable to extract tables from this PDF. ${error?.message ?? error}`);
    download.disabled = true;
  }
}

async function downloadCsv() {
  if (!lastResult?.csvData) return;
  await nativeSaveOrDownload(
    new Blob([lastResult.csvData], { type: "text/csv;charset=utf-8;" }),
    CSV_NAME,
    "CSV Files",
    ["csv"],
  );
}

/** Builds the dialog's body and wires the toolbar item, the buttons and the backdrop. */
export function setupTableExtraction(extract) {
  const modal = byIdOrNull("table-extract-modal");
  if (!modal) return;
  buildBody(modal);
  const hide = () => {
    modal.style.display = "none";
  };
  byIdOrNull("table-extract-mode")?.addEventListener("click", () => {
    for (const menu of document.querySelectorAll(".toolbar-dropdown-content")) menu.classList.remove("show");
    runExtraction(extract);
  });
  byId("download-csv-data").addEventListener("click", () => {
    downloadCsv().catch((error) => console.error("The CSV could not be saved:", error));
  });
  byIdOrNull("close-table-extract")?.addEventListener("click", hide);
  byId("close-table-results").addEventListener("click", hide);
  modal.addEventListener("click", (event) => {
    if (event.target === modal) hide();
  });
}
