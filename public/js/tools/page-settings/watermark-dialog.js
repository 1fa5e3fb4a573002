// The Watermark dialog and its preview over the page boxes.

import { markDocumentChanged } from "../../elements/editor-state.js";
import { BASE_PX_PER_POINT } from "../../elements/kinds.js";
import { allPageBoxes } from "../../render/page-lookup.js";
import { getCurrentZoom } from "../../state/view-state.js";
import { WATERMARK_OPACITY_PERCENT, WATERMARK_SIZE, watermarkSettings, wholeNumberInRange } from "./settings.js";

const BUTTON_ID = "watermark-mode";

function parts(document) {
  const byId = (id) => document.getElementById(id);
  return {
    document,
    modal: byId("watermark-modal"),
    button: byId(BUTTON_ID),
    text: byId("watermark-text"),
    size: byId("watermark-size"),
    color: byId("watermark-color"),
    opacity: byId("watermark-opacity"),
  };
}

function openDialog(ui) {
  ui.text.value = watermarkSettings.text;
  ui.size.value = String(watermarkSettings.fontSize);
  ui.color.value = watermarkSettings.color;
  ui.opacity.value = String(Math.round(watermarkSettings.opacity * 100));
  ui.modal.style.display = "block";
}

/**
 * Draws the preview: every earlier one removed; when the watermark is on
 * with text, each page box gets an overlay with the text at its size
 * (96/72 px per point, times the zoom), colour, opacity and rotation. A
 * click on the text opens the dialog.
 */
export function renderWatermarkPreview({ document = globalThis.document } = {}) {
  for (const overlay of document.querySelectorAll("#pdf-container .watermark-overlay")) overlay.remove();
  if (!watermarkSettings.enabled || !watermarkSettings.text) return;
  const ui = parts(document);
  const size = watermarkSettings.fontSize * BASE_PX_PER_POINT * getCurrentZoom();
  for (const box of allPageBoxes(document)) {
    const overlay = document.createElement("div");
    overlay.className = "watermark-overlay";
    const text = document.createElement("div");
    text.className = "watermark-text";
    text.textContent = watermarkSettings.text;
    Object.assign(text.style, {
      fontSize: `${size}px`,
      color: watermarkSettings.color,
      opacity: String(watermarkSettings.opacity),
      transform: `rotate(${watermarkSettings.rotation}deg)`,
    });
    text.addEventListener("click", () => openDialog(ui));
    overlay.appendChild(text);
    box.appendChild(overlay);
  }
}

/** Binds `watermark-mode` and the dialog: Apply (non-empty text), Remove, the close button and the backdrop. */
export function bindWatermarkDialog() {
  const ui = parts(document);
  const hide = () => {
    ui.modal.style.display = "none";
  };
  ui.button.addEventListener("click", () => openDialog(ui));
  document.getElementById("apply-watermark").addEventListener("click", () => {
    const text = ui.text.value.trim();
    if (text) {
      Object.assign(watermarkSettings, {
        enabled: true,
        text,
        fontSize: wholeNumberInRange(ui.size.value, WATERMARK_SIZE),
        color: ui.color.value,
        opacity: wholeNumberInRange(ui.opacity.value, WATERMARK_OPACITY_PERCENT) / 100,
      });
      ui.button.classList.add("active");
      markDocumentChanged();
      renderWatermarkPreview({ document });
    }
    hide();
  });
  document.getElementById("remove-watermark").addEventListener("click", () => {
    Object.assign(watermarkSettings, { enabled: false, text: "" });
    ui.button.classList.remove("active");
    ui.text.value = "";
    markDocumentChanged();
    renderWatermarkPreview({ document });
    hide();
  });
  document.getElementById("close-watermark").addEventListener("click", hide);
  ui.modal.addEventListener("click", (event) => {
    if (event.target === ui.modal) hide();
  });
}
