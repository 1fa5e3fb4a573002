// The redaction worker, a classic worker that lives as long as the page.
// One request, the rectangle redaction: {fileBuffer, rectangles, pageScale}
// (and `type`, which only "flatten" changes). Each request is answered with
// the engine report, then {buffer} holding the redacted bytes, or
// {type: "error" | "flattenError", error}. The engine bundle is loaded from
// its fixed path on first use, and again after a failed load
// (lib/import-once.js); the answer helper comes from the workers' small
// bundle, so a failed engine load is still answered.

// The engine bundles carry the version of this worker's own path ("?v=..."),
// which the page writes in one place with the paths it starts workers from.
const BUNDLE_VERSION = new URL(self.location.href).searchParams.get("v") ?? "";
const WORKER_ENTRY_URL = `./lib/zez-aduz/worker-entry.js?v=${BUNDLE_VERSION}`;
const PDF_NEXT_REDACTION_BUNDLE_URL = `./lib/zez-aduz/redaction-browser.js?v=${BUNDLE_VERSION}`;
const FLATTEN_MESSAGE = "Flatten must complete in the editor's native flatten path.";
const MISSING_INPUT_MESSAGE = "Missing PDF data or rectangles.";
const ENGINE_UNAVAILABLE_MESSAGE = "The structural redaction engine is unavailable.";
// Redacted text quoted by a failure sentence is shown to the user, never kept in a report.
const QUOTED_TEXT = /"[^"]*"/gu;
const QUOTED_TEXT_PLACEHOLDER = '"…"';

importScripts(`./lib/import-once.js?v=${BUNDLE_VERSION}`);

const loadWorkerEntry = self.importOnce(() => import(WORKER_ENTRY_URL));
const loadEngineBundle = self.importOnce(() => import(PDF_NEXT_REDACTION_BUNDLE_URL));

const isPositiveFinite = (value) => typeof value === "number" && Number.isFinite(value) && value > 0;
const isFiniteNumber = (value) => typeof value === "number" && Number.isFinite(value);

/**
 * The engine's page entries from the page's rectangles: coordinates divided
 * by the page scale, the top-left based `startY` turned into a bottom edge
 * when the page height is known. Nothing is dropped here: a page number out
 * of range or a rect with a value that is not a finite number reaches the
 * engine, which refuses it with its reason (dropped, a box the user drew
 * would silently not be applied); rects without area are ignored there.
 */
function buildRedactions(rectangles, pageScale) {
  const scale = isPositiveFinite(pageScale) ? pageScale : 1;
  const redactions = [];
  for (const entry of Array.isArray(rectangles) ? rectangles : []) {
    const page = typeof entry?.pageNum === "number" ? entry.pageNum : Number.NaN;
    const pageHeight = isPositiveFinite(entry?.pageHeight) ? entry.pageHeight / scale : 0;
    const boxes = [];
    for (const rect of Array.isArray(entry?.rects) ? entry.rects : []) {
      const values = [rect?.startX, rect?.startY, rect?.w, rect?.h].map((value) =>
        isFiniteNumber(value) ? value : Number.NaN,
      );
      const [startX, startY, w, h] = values;
      const height = h / scale;
      const y = pageHeight > 0 ? pageHeight - startY / scale - height : startY / scale;
      boxes.push({ x: startX / scale, y, width: w / scale, height });
    }
    redactions.push({ page, pageHeight, boxes });
  }
  return redactions;
}

/** The number of rects over all page entries (0 when `rectangles` is not a list). */
function countRectangles(rectangles) {
  if (!Array.isArray(rectangles)) return 0;
  return rectangles.reduce((count, entry) => count + (Array.isArray(entry?.rects) ? entry.rects.length : 0), 0);
}

const byteLengthOf = (value) => (value instanceof Uint8Array || value instanceof ArrayBuffer ? value.byteLength : 0);
const copyBytes = (value) =>
  value instanceof Uint8Array
    ? value.slice()
    : value instanceof ArrayBuffer
      ? new Uint8Array(value.slice(0))
      : new Uint8Array();
const messageOf = (error) => {
  const text = error && typeof error.message === "string" && error.message ? error.message : String(error ?? "");
  return text || "The redaction worker stopped without naming the failure.";
};
const withoutQuotedText = (message) => String(message).replace(QUOTED_TEXT, QUOTED_TEXT_PLACEHOLDER);
const failureType = (requestType) => (requestType === "flatten" ? "flattenError" : "error");

// The report kept by the page: the error without the redacted text it may quote.
function reportingShape(shape) {
  return {
    ...shape,
    report: (facts, timing, outcome) =>
      shape.report(
        facts,
        timing,
        outcome.status === "error" ? { ...outcome, error: withoutQuotedText(outcome.error) } : outcome,
      ),
  };
}

// Without the answer helper itself (its bundle failed to load), the two
// answers are written here, in the report's own field order.
function answerWithoutHelper(facts, requestType, startedAt, error) {
  const message = messageOf(error);
  self.postMessage({
    type: "engineReport",
    report: {
      source: "redaction-worker",
      operation: "rectRedact",
      createdAt: new Date().toISOString(),
      requestedMode: "next",
      engineUsed: "zez-aduz-rect-redact",
      durationMs: Math.round(performance.now() - startedAt),
      inputBytes: facts.inputBytes,
      outputBytes: 0,
      rectangleCount: facts.rectangleCount,
      status: "error",
      error: withoutQuotedText(message),
    },
  });
  self.postMessage({ type: failureType(requestType), error: message });
}

async function handleRequest(request, startedAt) {
  const { type, fileBuffer, rectangles, pageScale } = request ?? {};
  const facts = { inputBytes: byteLengthOf(fileBuffer), rectangleCount: countRectangles(rectangles) };
  let helper;
  try {
    helper = await loadWorkerEntry();
  } catch (error) {
    answerWithoutHelper(facts, type, startedAt, error);
    return;
  }
  await helper.answerEngineRequest({
    post: (message, transfer) => self.postMessage(message, transfer ?? []),
    shape: reportingShape(helper.redactionWorkerShape(type)),
    facts,
    startedAt,
    now: () => performance.now(),
    call: async () => {
      if (type === "flatten") throw new Error(FLATTEN_MESSAGE);
      if (!fileBuffer || !rectangles) throw new Error(MISSING_INPUT_MESSAGE);
      const engine = await loadEngineBundle();
      if (typeof engine?.redactPdfRectanglesStructurallyBrowser !== "function")
        throw new Error(ENGINE_UNAVAILABLE_MESSAGE);
      return engine.redactPdfRectanglesStructurallyBrowser(
        copyBytes(fileBuffer),
        buildRedactions(rectangles, pageScale),
      );
    },
  });
}

self.onmessage = (event) => {
  const startedAt = performance.now();
  const request = event.data ?? {};
  handleRequest(request, startedAt).catch((error) => {
    self.postMessage({ type: failureType(request?.type), error: messageOf(error) });
  });
};
