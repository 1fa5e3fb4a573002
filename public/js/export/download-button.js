// The Download button: one export, the save through the native panel (or
// a browser download), the compression summary, and the button's states.
// The button and the menu toggle stay disabled until the outcome is shown,
// so one download runs at a time.

import { describeLastCompression, getLastCompressionSummary } from "./compression.js";
import { failureSentence } from "./failure-sentence.js";
import { downloadFileName, flattenRequested, outputBaseName } from "./download-menu.js";
import { nativeSaveOrDownload } from "./native-save.js";
import { getOriginalPDFFilename } from "../state/document-name.js";
import { byId } from "../dom.js";
import { showToast } from "../wiring/classic-globals.js";

const DONE_SHOWN_MS = 1500;
const ERROR_SHOWN_MS = 2000;
const FAILED_ALERT = "Failed to generate PDF. Please try again.";
const NOTHING_SAVED = "Nothing was saved.";
const COMPRESSION_TOAST_MS = 7000;
const CHECK_MARK = "\u2713";
const SPINNER_SIZE_PX = 14;

function spinner(document) {
  const node = document.createElement("span");
  node.className = "save-spinner";
  Object.assign(node.style, {
    display: "inline-block",
    width: `${SPINNER_SIZE_PX}px`,
    height: `${SPINNER_SIZE_PX}px`,
    boxSizing: "border-box",
    border: "2px solid rgba(255, 255, 255, 0.4)",
    borderTopColor: "#ffffff",
    borderRadius: "50%",
    animation: "spinner-turn 1s linear infinite",
  });
  node.setAttribute("aria-hidden", "true");
  return node;
}

function labelled(document, text, lead) {
  const label = document.createElement("span");
  label.className = "btn-label";
  label.textContent = text;
  return lead ? [lead, label] : [label];
}

// Disables the button and the toggle and answers a function that gives the
// button back its content and both controls their state.
function holdControls(button, toggle) {
  const content = [...button.childNodes].map((node) => node.cloneNode(true));
  const states = [button.disabled, toggle.disabled];
  button.disabled = true;
  toggle.disabled = true;
  return () => {
    button.replaceChildren(...content);
    [button.disabled, toggle.disabled] = states;
  };
}

// The pending end of a shown outcome: its timer and the restore it runs.
let shownOutcome = null;

function showOutcomeFor(restore, ms) {
  const timer = setTimeout(finishShownOutcome, ms);
  shownOutcome = { timer, restore };
}

function finishShownOutcome() {
  if (!shownOutcome) return;
  const { timer, restore } = shownOutcome;
  shownOutcome = null;
  clearTimeout(timer);
  restore();
}

/**
 * Runs one download: `exportPdf({flatten})` (the export's {bytes}), then
 * `save(bytes, name, "PDF Files", ["pdf"])`. Resolves when the outcome has been shown.
 * Failures show "Error" on the button and an alert: a failure whose cause
 * is known (an export refusal, an engine's refusal: see
 * failure-sentence.js) is told by its sentence and "Nothing was saved.";
 * any other by "Failed to generate PDF. Please try again.".
 */
export async function runDownload({ exportPdf, save = nativeSaveOrDownload, root = globalThis }) {
  const { document } = root;
  const button = /** @type {HTMLButtonElement} */ (document.getElementById("save-btn"));
  const toggle = /** @type {HTMLButtonElement} */ (document.getElementById("dropdown-toggle"));
  // A document opened during the last outcome's pause enables the button
  // while it still shows "Downloaded!" or "Error": give it back its own
  // label first, so that this run does not keep the last one's.
  finishShownOutcome();
  const restore = holdControls(button, toggle);
  const show = (/** @type {string} */ text, /** @type {Node | null} */ lead = null) =>
    button.replaceChildren(...labelled(document, text, lead));
  try {
    show("Generating PDF...", spinner(document));
    const { bytes } = await exportPdf({ flatten: flattenRequested(document) });
    if (!bytes) return restore();
    show("Downloading...", spinner(document));
    const name = button.dataset.filename || downloadFileName("none", outputBaseName(getOriginalPDFFilename()));
    const outcome = await save(bytes, name, "PDF Files", ["pdf"], { root });
    // Cancelled, or not saved at all (its notification says why): no "Downloaded!".
    if (outcome?.cancelled || outcome?.saved === false) return restore();
    const message = describeLastCompression();
    const tone = getLastCompressionSummary()?.skipped ? "warning" : "success";
    if (message) showToast(message, tone, { title: "Compression", dismissTime: COMPRESSION_TOAST_MS });
    show("Downloaded!", document.createTextNode(`${CHECK_MARK} `));
    showOutcomeFor(restore, DONE_SHOWN_MS);
  } catch (error) {
    console.error("The PDF export failed:", error?.message ?? error);
    show("Error");
    showOutcomeFor(restore, ERROR_SHOWN_MS);
    const sentence = failureSentence(error);
    root.alert(sentence ? `${sentence} ${NOTHING_SAVED}` : FAILED_ALERT);
  }
  return undefined;
}

/** Binds the Download button to `runDownload`. */
export function bindDownloadButton({ exportPdf, root = globalThis }) {
  byId("save-btn", HTMLButtonElement, root.document).addEventListener("click", () => runDownload({ exportPdf, root }));
}
