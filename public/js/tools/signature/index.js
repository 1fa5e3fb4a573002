// Entry of the signature tool: its node builder for "signatures" (made
// when this module is imported), the pad dialog behind the Signature
// button (Clear, Insert; the close button and the backdrop are bound with
// the dialogs) and the window's names for the pad and `insertSignature`.

import { registerElementTool } from "../../elements/node-builders.js";
import { hooks } from "../../wiring/hooks.js";
import { getCurrentPageNum } from "../../state/view-state.js";
import { pageBoxByNumber } from "../../view/page-area.js";
import { buildSignatureNode, insertSignature } from "./insert.js";
import { bindSignatureDrawing, clearSignaturePad, prepareSignatureCanvas } from "./pad.js";
import { trimCanvas } from "./trim.js";
import { visiblePartOf } from "../pictures/placement.js";
import { byId, byIdOrNull } from "../../dom.js";
import { showToast } from "../../wiring/classic-globals.js";

export { insertSignature, trimCanvas };

const NARROW_WIDTH = 768;
const NARROW_SHARE = 0.8;

registerElementTool("signatures", { buildNode: buildSignatureNode });

/** The trimmed pad's size in CSS px, scaled down to 80 % of the page's visible width in narrow windows. */
export function signatureInsertSize(trimmed, scale, pageBox) {
  let width = trimmed.width / scale;
  let height = trimmed.height / scale;
  if (window.innerWidth <= NARROW_WIDTH && pageBox) {
    const most = visiblePartOf(pageBox).width * NARROW_SHARE;
    if (width > most) {
      height *= most / width;
      width = most;
    }
  }
  return { width, height };
}

function closePad(canvas) {
  byId("signature-modal").style.display = "none";
  clearSignaturePad(canvas);
}

async function onInsert(canvas, scale) {
  const trimmed = trimCanvas(canvas);
  const data = trimmed.toDataURL("image/png");
  // The automation may have opened the pad to capture a step's drawing.
  if (hooks.takeSignaturePadForStep(data) === true) {
    closePad(canvas);
    return;
  }
  const pageBox = pageBoxByNumber(getCurrentPageNum()) ?? document.querySelector("#pdf-container .page");
  closePad(canvas);
  if (!pageBox) return;
  const { width, height } = signatureInsertSize(trimmed, scale, pageBox);
  try {
    await insertSignature(data, pageBox, 0, 0, width, height);
  } catch (error) {
    console.error("The signature could not be inserted:", error);
    showToast("The signature could not be inserted.", "error");
  }
}

/** The pad's nodes and context, once prepared. */
let pad = { canvas: null, context: null, modal: null };

/** Prepares the pad and binds the Signature button and the pad's buttons. */
export function installSignature() {
  const canvas = byIdOrNull("signature-canvas");
  const modal = byIdOrNull("signature-modal");
  if (!canvas || !modal) return;
  const { context, scale } = prepareSignatureCanvas(canvas);
  bindSignatureDrawing(canvas, context);
  byIdOrNull("signature-mode")?.addEventListener("click", () => {
    modal.style.display = "block";
  });
  byIdOrNull("clear-signature")?.addEventListener("click", () => clearSignaturePad(canvas));
  byIdOrNull("insert-signature")?.addEventListener("click", () => onInsert(canvas, scale));
  pad = { canvas, context, modal };
}

/**
 * The pad's nodes and context and `insertSignature`, for the page's other scripts.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { signatureCanvas: pad.canvas, signatureCtx: pad.context, signatureModal: pad.modal, insertSignature },
  };
}
