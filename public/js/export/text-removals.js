// Removal of existing text at export: the edited spans of the text layer
// and the queued personal-data removals, handed to the text-rewrite worker
// as one request. Nothing is dropped: without the engine, a requested
// removal stops the export.

import { elementMaps, mapHasEntries } from "../elements/element-maps.js";
import { ExportRefusal, ENGINE_AVAILABILITY, MISSING_ENGINE_MESSAGES } from "./engine-seams.js";
import { isTextRedactionDebugOn, keepArtifact, pdfObjectUrl } from "./diagnostics.js";
import { recordInPlaceOutcome } from "./in-place-outcome.js";
import { refusalSentence, requestFromWorker, workerErrorText } from "./worker-request.js";

const ARTIFACT_LIST = "__textRedactionDebugArtifacts";

/** The queued personal-data removals (`piiTextRedaction` items), in queue order. */
export function pendingPiiRedactions(root = globalThis) {
  return Array.isArray(root.pendingPiiRedactions) ? root.pendingPiiRedactions : [];
}

/**
 * Text box id → the text the export draws with its queued personal-data
 * ranges cut out, from the highest start down. Each range must still hold
 * the queued text (the box may have been edited since): otherwise the
 * export is refused, naming the box, rather than cutting other characters
 * or leaving the value in.
 */
export function buildPendingPiiAnnotationTextOverrides(root = globalThis) {
  const queue = Array.isArray(root.pendingPiiAnnotationRedactions) ? root.pendingPiiAnnotationRedactions : [];
  const byBox = new Map();
  for (const item of queue) {
    if (!Number.isInteger(item?.startIndex) || !Number.isInteger(item?.length)) continue;
    byBox.set(item.annotationId, [...(byBox.get(item.annotationId) ?? []), item]);
  }
  const overrides = new Map();
  for (const records of elementMaps.annotations.values()) {
    for (const record of records ?? []) {
      const items = byBox.get(record?.id);
      if (!items || typeof record.text !== "string") continue;
      let text = record.text;
      for (const item of [...items].sort((a, b) => b.startIndex - a.startIndex)) {
        const slice = text.slice(item.startIndex, item.startIndex + item.length);
        if (slice.toLowerCase() !== String(item.text).toLowerCase()) {
          throw new ExportRefusal(
            `The text box ${record.id} changed after personal data in it was queued for removal; scan it again before exporting.`,
          );
        }
        text = text.slice(0, item.startIndex) + (item.replacement ?? "") + text.slice(item.startIndex + item.length);
      }
      overrides.set(record.id, text);
    }
  }
  return overrides;
}

/** True when a text-layer span is marked edited or an edited-span record exists. */
export function hasEditedText(root = globalThis) {
  if (mapHasEntries(elementMaps.whitedOutSpans)) return true;
  return root.document?.querySelector('.textLayer [data-edited="true"]') != null;
}

/**
 * The text-removal list: the edited spans' occurrences (from the published
 * `processEditedSpans(currentPdf)`), then the queued personal-data removals.
 * Throws an ExportRefusal when removals are asked for and the engine is not
 * part of this build.
 */
export async function collectTextRemovals(currentPdf, { root = globalThis, availability = ENGINE_AVAILABILITY } = {}) {
  const pii = pendingPiiRedactions(root);
  if (!availability.textRewrite || typeof root.processEditedSpans !== "function") {
    if (hasEditedText(root) || pii.length > 0) throw new ExportRefusal(MISSING_ENGINE_MESSAGES.textRewrite);
    return [];
  }
  const edited = await root.processEditedSpans(currentPdf);
  return [...(edited ?? []), ...pii];
}

/**
 * The `textRewriteRequest` for `removals` over `input` (an ArrayBuffer).
 * `pdfData` is a copy, so the caller's buffer stays usable once the copy is
 * transferred.
 */
export function buildTextRewriteRequest(input, removals, engineMode) {
  return {
    type: "redact",
    engineMode,
    pdfData: input.slice(0),
    textsToRedact: removals.map((item) => item.text),
    replacementTexts: removals.map((item) => item.replacement ?? ""),
    nthOccurrences: removals.map((item) => (Number.isInteger(item.occurrence) ? String(item.occurrence) : "")),
    keepLayoutFlags: removals.map((item) => item.keepLayout === true),
  };
}

function settleTextRewrite(data) {
  if (data?.type === "success") return { value: data };
  if (data?.type === "error") {
    const sentence = refusalSentence(data, String(data.message ?? "").replace(/^Error: /u, ""));
    return { error: `Text redaction error: ${data.message}`, sentence };
  }
  return null;
}

/**
 * @param {string} stage
 * @param {ArrayBufferLike | ArrayBufferView} bytes
 * @param {object} [request]
 */
function debugArtifact(stage, bytes, request) {
  const artifact = {
    label: `generatePDF:${stage}`,
    size: bytes.byteLength,
    url: pdfObjectUrl(bytes),
    createdAt: new Date().toISOString(),
    stage,
    flow: "generatePDF",
  };
  if (request) {
    Object.assign(artifact, {
      textsToRedact: request.textsToRedact,
      replacementTexts: request.replacementTexts,
      nthOccurrences: request.nthOccurrences,
    });
  }
  return artifact;
}

/**
 * Sends the removals to the text-rewrite `worker` and resolves with the
 * rewritten bytes as an ArrayBuffer; what became of the boxes of
 * layout-keeping removals is recorded for the drawing of the text boxes. Rejects with "Text redaction error: "
 * and the worker's message, or "pdf_worker error: " and a worker error
 * event's message.
 */
export async function rewriteText(worker, input, removals, { engineMode, root = globalThis }) {
  const request = buildTextRewriteRequest(input, removals, engineMode);
  const debug = isTextRedactionDebugOn(root);
  if (debug) {
    console.log("[TEXT-REDACTION-DEBUG] generatePDF payload", {
      textsToRedact: request.textsToRedact,
      replacementTexts: request.replacementTexts,
      nthOccurrences: request.nthOccurrences,
    });
    keepArtifact(ARTIFACT_LIST, debugArtifact("before-worker-redaction", input, request), root);
  }
  const answer = await requestFromWorker(worker, request, {
    transfer: [request.pdfData],
    settle: settleTextRewrite,
    onWorkerError: (event) => `pdf_worker error: ${workerErrorText(event)}`,
  });
  const output = toArrayBuffer(answer.redactedPdf);
  recordInPlaceOutcome(removals, answer.replacementFallbacks);
  if (debug) keepArtifact(ARTIFACT_LIST, debugArtifact("after-worker-redaction", output), root);
  return output;
}

/** An ArrayBuffer holding exactly the bytes of `value` (an ArrayBuffer or a typed view). */
export function toArrayBuffer(value) {
  if (value instanceof ArrayBuffer) return value;
  if (ArrayBuffer.isView(value)) return value.buffer.slice(value.byteOffset, value.byteOffset + value.byteLength);
  throw new Error("The engine answered without document bytes");
}

/**
 * True when content must be removed before any output: a redaction box on
 * any page, a queued personal-data removal, or edited text. Derived outputs
 * then never fall back to the bytes of the opened file.
 */
export function hasPendingRedactions(root = globalThis) {
  for (const boxes of elementMaps.blackBoxes.values()) {
    if (Array.isArray(boxes) && boxes.length > 0) return true;
  }
  return pendingPiiRedactions(root).length > 0 || hasEditedText(root);
}
