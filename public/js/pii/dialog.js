// The "PII Redact" dialog: category choice and custom terms, the scan, the
// review list, and queueing of the approved results. Document text reaches
// the list only as text nodes.

import { getCurrentPdf } from "../state/loaded-state.js";
import { buildCustomPiiCategory, splitCustomTerms } from "./categories.js";
import { queuePiiRedactions } from "./queue.js";
import { collectPiiResults, scanModels, waitForAllTextLayers } from "./scan.js";
import { piiState } from "./state.js";
import { byId, byIdOrNull, queryAll } from "../dom.js";

const TONES = new Set(["neutral", "success", "warning"]);

/** Shows `message` in the dialog's status line with a tone; an empty message hides the line. */
export function setPiiRedactStatus(message, tone = "neutral") {
  const line = byIdOrNull("pii-redact-status");
  if (!line) return;
  line.textContent = message ?? "";
  line.hidden = !message;
  line.className = `pii-redact-status ${TONES.has(tone) ? tone : "neutral"}`;
}

function queuedCount() {
  return piiState.pendingPiiRedactions.length + piiState.pendingPiiAnnotationRedactions.length;
}

function summaryText(results) {
  if (results.length > 0) {
    const approved = results.filter((result) => result.approved).length;
    return `${results.length} matches found. ${approved} selected. ${queuedCount()} queued for redaction.`;
  }
  if (queuedCount() > 0) return `${queuedCount()} PII redactions are queued. Run another scan to add more.`;
  return "No scan results yet.";
}

function renderButtons(results) {
  const applied = piiState.piiRedactionAppliedInModal;
  const scan = byId("pii-redact-scan");
  scan.hidden = applied;
  scan.textContent = results.length > 0 ? "Scan Again" : "Scan for PII";
  const apply = byId("pii-redact-apply", HTMLButtonElement);
  apply.hidden = !(results.length > 0 || applied);
  apply.textContent = applied ? "Done" : "Redact Selected";
  apply.disabled = applied ? false : !results.some((result) => result.approved);
  byId("pii-redact-cancel").hidden = true;
}

function resultRow(result) {
  const row = document.createElement("div");
  row.className = "pii-redact-row";
  const box = document.createElement("input");
  box.type = "checkbox";
  box.checked = result.approved;
  box.dataset.piiResultId = result.id;
  const text = document.createElement("div");
  text.className = "pii-redact-row-text";
  const line = document.createElement("div");
  line.className = "pii-redact-row-line";
  line.textContent = `${result.categoryLabel} · Page ${result.pageNum}`;
  const code = document.createElement("code");
  code.textContent = result.matchedText;
  text.append(line, code);
  const jump = document.createElement("button");
  jump.type = "button";
  jump.textContent = "View Match";
  jump.dataset.piiJumpId = result.id;
  row.append(box, text, jump);
  return row;
}

/** Redraws the summary, the buttons and the result list. */
export function renderPiiRedactionResults() {
  if (!byIdOrNull("pii-redact-results")) return;
  const results = piiState.piiScanResults;
  byId("pii-redact-summary").textContent = summaryText(results);
  renderButtons(results);
  const list = byId("pii-redact-results");
  if (results.length === 0) {
    list.replaceChildren(
      Object.assign(document.createElement("div"), { textContent: "Run a scan to review matches." }),
    );
    return;
  }
  results.sort((a, b) => a.pageNum - b.pageNum || a.globalStartIndex - b.globalStartIndex);
  list.replaceChildren(...results.map(resultRow));
}

/** Scrolls to the result's text box, or to its first span, centred. */
export function scrollToPiiResult(id) {
  const result = piiState.piiScanResults.find((item) => item.id === id);
  if (!result) return;
  let target = null;
  if (result.sourceType === "annotation") {
    target = document.getElementById(result.annotationId);
    if (target && !target.matches(".annotation-text")) target = target.querySelector(".annotation-text") ?? target;
  } else {
    const layer = result.pageContainer?.querySelector(".textLayer");
    const spans = layer ? [...layer.querySelectorAll("[data-span-id]")] : [];
    target = spans[result.begin.divIdx] ?? null;
  }
  target?.scrollIntoView({ behavior: "smooth", block: "center", inline: "center" });
}

function checkedCategoryIds() {
  return queryAll("input[type=checkbox][data-pii-category]", HTMLInputElement, byId("pii-redact-category-grid"))
    .filter((box) => box.checked)
    .map((box) => box.dataset.piiCategory ?? "");
}

/** The dialog's scan: wait for the pages, scan the chosen categories and list the results. */
export async function runPiiRedactionScan() {
  const pdf = getCurrentPdf();
  if (!pdf) {
    setPiiRedactStatus("Load a PDF before running a PII scan.", "warning");
    return;
  }
  setPiiRedactStatus("Waiting for all pages to finish loading…", "neutral");
  const notReady = await waitForAllTextLayers();
  const ids = checkedCategoryIds();
  let custom;
  try {
    custom = buildCustomPiiCategory(splitCustomTerms(byId("pii-redact-custom", HTMLTextAreaElement).value));
  } catch (error) {
    setPiiRedactStatus(error.message, "warning");
    return;
  }
  if (ids.length === 0 && !custom) {
    setPiiRedactStatus("Select at least one category or enter custom text to scan.", "warning");
    return;
  }
  let results;
  let overlapped;
  try {
    ({ results, overlapped } = collectPiiResults(await scanModels(pdf), ids, custom));
  } catch (error) {
    setPiiRedactStatus(`The scan could not run: ${error.message}`, "warning");
    return;
  }
  piiState.piiScanResults = results;
  renderPiiRedactionResults();
  if (notReady.length > 0) {
    setPiiRedactStatus(
      `Pages ${notReady.join(", ")} hadn't finished loading and were not scanned. Wait a moment and scan again.`,
      "warning",
    );
  } else if (overlapped > 0) {
    setPiiRedactStatus(
      `Found ${results.length} PII matches. ${overlapped} more overlap an earlier occurrence of the same text and cannot be removed on their own.`,
      "warning",
    );
  } else if (results.length > 0) {
    setPiiRedactStatus(`Found ${results.length} PII matches. Review them before queueing redaction.`, "success");
  } else {
    setPiiRedactStatus("No matches found for the selected categories.", "neutral");
  }
}

export function openPiiRedactModal() {
  piiState.piiRedactionAppliedInModal = false;
  byId("pii-redact-modal").style.display = "block";
  renderPiiRedactionResults();
}

export function closePiiRedactModal() {
  byId("pii-redact-modal").style.display = "none";
  piiState.piiRedactionAppliedInModal = false;
  setPiiRedactStatus("");
}

function onApply() {
  if (piiState.piiRedactionAppliedInModal) {
    closePiiRedactModal();
    return;
  }
  const taken = queuePiiRedactions(piiState.piiScanResults);
  piiState.piiRedactionAppliedInModal = true;
  renderPiiRedactionResults();
  if (taken > 0) {
    setPiiRedactStatus(
      `${queuedCount()} PII redactions queued. Selected text is now masked in the editor and will be removed on export.`,
      "success",
    );
  } else {
    setPiiRedactStatus("No confirmed PII removals selected.", "warning");
  }
}

function onListChange(event) {
  const id = event.target?.dataset?.piiResultId;
  const result = id && piiState.piiScanResults.find((item) => item.id === id);
  if (!result) return;
  result.approved = event.target.checked;
  renderPiiRedactionResults();
}

function onListClick(event) {
  const id = event.target?.closest?.("[data-pii-jump-id]")?.dataset.piiJumpId;
  if (id) scrollToPiiResult(id);
}

/** Binds the toolbar entry and the dialog's controls. */
export function bindPiiRedactDialog() {
  const modal = byId("pii-redact-modal");
  byIdOrNull("pii-redact-mode")?.addEventListener("click", openPiiRedactModal);
  byId("pii-redact-close").addEventListener("click", closePiiRedactModal);
  modal.addEventListener("click", (event) => {
    if (event.target === modal) closePiiRedactModal();
  });
  byId("pii-redact-scan").addEventListener("click", () => runPiiRedactionScan());
  byId("pii-redact-apply").addEventListener("click", onApply);
  byId("pii-redact-cancel").addEventListener("click", closePiiRedactModal);
  byId("pii-redact-custom").addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.shiftKey) return;
    event.preventDefault();
    runPiiRedactionScan();
  });
  const list = byId("pii-redact-results");
  list.addEventListener("change", onListChange);
  list.addEventListener("click", onListClick);
}
