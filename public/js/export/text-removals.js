// Removal of existing text at export: the edited spans of the text layer
// and the queued personal-data removals, handed to the text-rewrite worker
// as one request. Nothing is dropped: without the engine, a requested
// removal stops the export.

import { elementMaps, mapHasEntries } from "../elements/element-maps.js";
import { ExportRefusal, ENGINE_AVAILABILITY, MISSING_ENGINE_MESSAGES } from "./engine-seams.js";
import { isTextRedactionDebugOn, keepArtifact, pdfObjectUrl } from "./diagnostics.js";
import { piiState } from "../pii/state.js";
import { recordInPlaceOutcome } from "./in-place-outcome.js";
import { refusalSentence, requestFromWorker, workerErrorText } from "./worker-request.js";

const ARTIFACT_LIST = "__textRedactionDebugArtifacts";

/**
 * The queued personal-data removals (`piiTextRedaction` items), in queue order.
 */
export function pendingPiiRedactions() {
  return Array.isArray(piiState.pendingPiiRedactions) ? piiState.pendingPiiRedactions : [];
}

/**
 * Text box id → the text the export draws with its queued personal-data
 * ranges cut out, from the highest start down. Each range must still hold
 * the queued text (the box may have been edited since): otherwise the
 * export is refused, naming the box, rather than cutting other characters
 * or leaving the value in.
 */
export function buildPendingPiiAnnotationTextOverrides() {
  const queue = Array.isArray(piiState.pendingPiiAnnotationRedactions) ? piiState.pendingPiiAnnotationRedactions : [];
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

/**
 * True when a text-layer span of `document` is marked edited or an edited-span record exists.
 * @param {{document?: ParentNode | null}} [page]
 */
export function hasEditedText({ document = globalThis.document } = {}) {
  if (mapHasEntries(elementMaps.whitedOutSpans)) return true;
  return document?.querySelector('.textLayer [data-edited="true"]') != null;
}

// The edited spans' removals over the text layers of `document`. Their
// module reads the document text through the engines' bundle, which only
// the page serves, so it is loaded when an export first needs it.
async function editedSpanRemovals(currentPdf, { document }) {
  const { processEditedSpans } = await import("./edited-spans.js");
  return processEditedSpans(currentPdf, { document });
}

/**
 * The text-removal list: the edited spans' occurrences (`editedSpans`, by
 * default `processEditedSpans` over the text layers of `document`), then
 * the queued personal-data removals. Throws an ExportRefusal when removals
 * are asked for and the engine is not part of this build.
 */
export async function collectTextRemovals(
  currentPdf,
  { document = globalThis.document, availability = ENGINE_AVAILABILITY, editedSpans = editedSpanRemovals } = {},
) {
  const pii = pendingPiiRedactions();
  if (!availability.textRewrite) {
    if (hasEditedText({ document }) || pii.length > 0) throw new ExportRefusal(MISSING_ENGINE_MESSAGES.textRewrite);
    return [];
  }
  const edited = await editedSpans(currentPdf, { document });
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

const TEXT_REWRITE_FAILURE = "Text redaction error: ";

function settleTextRewrite(data) {
  if (data?.type === "success") return { value: data };
  if (data?.type === "error") {
    const sentence = refusalSentence(data, String(data.message ?? "").replace(/^Error: /u, ""));
    return { error: `${TEXT_REWRITE_FAILURE}${data.message}`, sentence };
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
export async function rewriteText(worker, input, removals, { engineMode }) {
  const request = buildTextRewriteRequest(input, removals, engineMode);
  const debug = isTextRedactionDebugOn();
  if (debug) {
    console.log("[TEXT-REDACTION-DEBUG] generatePDF payload", {
      textsToRedact: request.textsToRedact,
      replacementTexts: request.replacementTexts,
      nthOccurrences: request.nthOccurrences,
    });
    keepArtifact(ARTIFACT_LIST, debugArtifact("before-worker-redaction", input, request));
  }
  const answer = await requestFromWorker(worker, request, {
    transfer: [request.pdfData],
    settle: settleTextRewrite,
    onWorkerError: (event) => `pdf_worker error: ${workerErrorText(event)}`,
  });
  const output = toArrayBuffer(answer.redactedPdf);
  recordInPlaceOutcome(removals, answer.replacementFallbacks, answer.lineOverruns);
  if (debug) keepArtifact(ARTIFACT_LIST, debugArtifact("after-worker-redaction", output));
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
 * then never fall back to the bytes of the opened file. `document` holds
 * the text layers.
 * @param {{document?: ParentNode | null}} [page]
 */
export function hasPendingRedactions({ document = globalThis.document } = {}) {
  for (const boxes of elementMaps.blackBoxes.values()) {
    if (Array.isArray(boxes) && boxes.length > 0) return true;
  }
  return pendingPiiRedactions().length > 0 || hasEditedText({ document });
}
