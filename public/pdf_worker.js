// The text-rewrite worker, a classic worker that lives as long as the page.
// One request type, "redact": {pdfData, textsToRedact, replacementTexts,
// nthOccurrences, keepLayoutFlags, engineMode}. Each request is answered with the engine
// report, then {type: "success", redactedPdf, status} or {type: "error",
// message: "Error: " + reason}. The engine bundle is loaded from its one
// fixed path on first use; a failed load is tried again on the next request
// (lib/import-once.js).

// The engine bundles carry the version of this worker's own path ("?v=..."),
// which the page writes in one place with the paths it starts workers from.
const BUNDLE_VERSION = new URL(self.location.href).searchParams.get("v") ?? "";
const WORKER_ENTRY_URL = `./lib/zez-aduz/worker-entry.js?v=${BUNDLE_VERSION}`;
const TEXT_REWRITE_BUNDLE_URL = `./lib/zez-aduz/text-rewrite-browser.js?v=${BUNDLE_VERSION}`;
const NO_TEXT_MESSAGE = "No valid text to redact provided.";
const BUNDLE_UNAVAILABLE_MESSAGE = "zez-aduz text rewrite browser bundle is unavailable.";

importScripts(`./lib/import-once.js?v=${BUNDLE_VERSION}`);

const loadWorkerEntry = self.importOnce(() => import(WORKER_ENTRY_URL));
const loadEngineBundle = self.importOnce(() => import(TEXT_REWRITE_BUNDLE_URL));

// An occurrence entry: a non-blank decimal text or a number; kept only as a
// positive integer.
function readOccurrence(entry) {
  let value;
  if (typeof entry === "number") value = entry;
  else if (typeof entry === "string" && entry.trim() !== "") value = Number.parseInt(entry, 10);
  else return undefined;
  return Number.isInteger(value) && value > 0 ? value : undefined;
}

/**
 * The engine's match list: every non-empty text with its replacement, when
 * valid its occurrence, and `keepLayout` when its flag is true (the
 * replacement is then written in the replaced text's own font).
 */
function buildPdfNextMatches(textsToRedact, replacementTexts, nthOccurrences, keepLayoutFlags) {
  const texts = Array.isArray(textsToRedact) ? textsToRedact : [];
  const replacements = Array.isArray(replacementTexts) ? replacementTexts : [];
  const occurrences = Array.isArray(nthOccurrences) ? nthOccurrences : [];
  const keepLayout = Array.isArray(keepLayoutFlags) ? keepLayoutFlags : [];
  const matches = [];
  texts.forEach((text, index) => {
    if (typeof text !== "string" || text.length === 0) return;
    const match = { text, replacement: typeof replacements[index] === "string" ? replacements[index] : "" };
    const occurrence = readOccurrence(occurrences[index]);
    if (occurrence !== undefined) match.occurrence = occurrence;
    if (keepLayout[index] === true) match.keepLayout = true;
    matches.push(match);
  });
  return matches;
}

const lengthOf = (value) => (Array.isArray(value) ? value.length : 0);
const messageOf = (error) =>
  error && typeof error.message === "string" && error.message ? error.message : String(error);

// Without the answer helper itself (its bundle failed to load), the two
// answers are written here, in the report's own field order.
function answerWithoutHelper(facts, startedAt, error) {
  const message = messageOf(error);
  self.postMessage({
    type: "engineReport",
    report: {
      source: "staging-pdf-worker",
      createdAt: new Date().toISOString(),
      operation: "textRewrite",
      inputBytes: facts.inputBytes,
      textCount: facts.textCount,
      replacementCount: facts.replacementCount,
      requestedMode: "next",
      engineUsed: "zez-aduz-text-rewrite",
      durationMs: Math.round(performance.now() - startedAt),
      outputBytes: 0,
      status: "error",
      error: message,
    },
  });
  self.postMessage({ type: "error", message: `Error: ${message}` });
}

async function handleRedact(request, startedAt) {
  const facts = {
    inputBytes: request.pdfData?.byteLength ?? 0,
    textCount: lengthOf(request.textsToRedact),
    replacementCount: lengthOf(request.replacementTexts),
  };
  let helper;
  try {
    helper = await loadWorkerEntry();
  } catch (error) {
    answerWithoutHelper(facts, startedAt, error);
    return;
  }
  await helper.answerEngineRequest({
    post: (message, transfer) => self.postMessage(message, transfer ?? []),
    shape: helper.TEXT_REWRITE_WORKER_SHAPE,
    facts,
    startedAt,
    now: () => performance.now(),
    call: async () => {
      const matches = buildPdfNextMatches(
        request.textsToRedact,
        request.replacementTexts,
        request.nthOccurrences,
        request.keepLayoutFlags,
      );
      if (matches.length === 0) throw new Error(NO_TEXT_MESSAGE);
      const engine = await loadEngineBundle();
      if (typeof engine?.rewritePdfTextStructurallyBrowser !== "function") throw new Error(BUNDLE_UNAVAILABLE_MESSAGE);
      const input = new Uint8Array(request.pdfData.slice(0));
      return engine.rewritePdfTextStructurallyBrowser(input, matches);
    },
  });
}

self.onmessage = (event) => {
  const startedAt = performance.now();
  const request = event.data;
  if (request?.type !== "redact") return;
  handleRedact(request, startedAt).catch((error) => {
    self.postMessage({ type: "error", message: `Error: ${messageOf(error)}` });
  });
};
