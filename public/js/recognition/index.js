// Entry of text recognition: the OCR dialog and its toolbar entry, shown
// only in the desktop host, and the start-up that shows the signing entry.

import { applyOcrToPdfDoc } from "./apply-ocr.js";
import { setupOcrUI } from "./ocr-dialog.js";
import { isDesktopApp } from "../wiring/classic-globals.js";
import { hooks } from "../wiring/hooks.js";

/**
 * Shows the signing entry and wires the signing dialog when it is part of
 * the page; in the desktop host also shows the OCR entries and wires the
 * OCR dialog. Runs once the page's markup is parsed.
 */
export function initSigningAndOcrUI() {
  const run = () => {
    const signEntry = document.getElementById("sign-pdf-option");
    if (signEntry) signEntry.style.display = "block";
    hooks.setupDigitalSigningUI();
    if (!isDesktopApp()) return;
    const ocrEntry = document.getElementById("ocr-btn");
    if (ocrEntry) {
      ocrEntry.hidden = false;
      ocrEntry.style.display = "flex";
    }
    const automationEntry = document.getElementById("auto-ocr-btn");
    if (automationEntry) {
      automationEntry.hidden = false;
      automationEntry.style.display = "";
    }
    setupOcrUI();
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", run, { once: true });
  else run();
}

/** Installs recognition. */
export function installRecognition() {
  initSigningAndOcrUI();
}

/**
 * What the tests call of recognition.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { testValues: { applyOcrToPdfDoc } };
}
