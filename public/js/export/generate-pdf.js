// `generatePDF`: the export pipeline. From the open document and the
// element maps it builds the output PDF in a fixed order of steps: text
// removals and redaction boxes by their engines, the rebuild of the pages
// in view order, form values, the drawing of every element, flattening,
// the save, the compression choice and, last, password protection. A
// document with no edit at all skips the rebuild: the opened file's bytes
// are what the compression step starts from.

import { elementMaps, formFields } from "../elements/element-maps.js";
import { compressionBaseline, compressionForExport, exportCompressionLevel } from "./compression-choice.js";
import { contentEntries, keepDamagedContentApart } from "./damaged-content.js";
import { asksForAppearances, drawFormForSave, lostCharactersSentence } from "./compose/field-appearances.js";
import { ExportRefusal } from "./engine-seams.js";
import { flattenAcroForm, flattenFallbackReason, flattenXfaAfterSave } from "./flatten.js";
import { createFieldNameRegistry, inspectFormFields, preflightForm } from "./form-preflight.js";
import { replayImportedFormValues } from "./form-values.js";
import { fontkitLibrary, getCurrentPdf, getPdfDoc, pdfLib } from "./document-access.js";
import { emitEditorEngineReport, getRequestedEngineMode } from "../render/engine-reports.js";
import { getPdfWorker, getRedactionWorker } from "../render/engine-workers.js";
import { getStoredMetadata } from "../state/page-settings.js";
import { addDocumentLevelContent, composeOutputPage } from "./page-composition.js";
import { outputPageOrder, pointsOfBaseSize, previewItemsInViewOrder } from "./page-order.js";
import { pageBoxBaseSize, pageBoxByOriginal } from "../render/page-lookup.js";
import { showToast } from "../wiring/classic-globals.js";
import { rebuildPagesInOrder } from "./page-rebuild.js";
import { applyPasswordProtectionToBytes } from "./password.js";
import { exportPassword, exportPermissions } from "./password-dialog.js";
import { saveWithoutUnreachableObjects } from "./prune.js";
import { syncXmpWithInfo } from "./xmp-sync.js";
import { collectRedactionPages, redactRectangles } from "./redaction-boxes.js";
import { rebuiltIfTreeRepaired } from "./repaired-tree.js";
import { totalRotation } from "../render/rotation.js";
import { clearInPlaceOutcome } from "./in-place-outcome.js";
import { collectTextRemovals, pendingPiiRedactions, rewriteText, toArrayBuffer } from "./text-removals.js";
import { findRemovedWordPlaces, removedWordList, removedWordPlacesSentence } from "./removed-word-places.js";
import { piiState } from "../pii/state.js";
import { createPacer } from "./turns.js";

const PDF_TYPE = "application/pdf";
const ENCRYPTED_SOURCE =
  "This PDF was opened with its password, and rebuilding it for export needs its content decrypted, which this version cannot do.";
const NO_PAGE_ORDER = "The page order is not available: the document has no page thumbnails.";
const FORM_VALUES_LABEL = "generatePDF form values";
const FIELD_NAMES_LABEL = "generatePDF field names";
// Objects pdf-lib parses between two yields: its default of a hundred spends
// much of a large file's load waiting on timers (a browser delays each by
// 4 ms once they nest), while 250 parse in well under 200 ms.
const OBJECTS_PER_PARSE_TICK = 250;

async function refuseEncryptedSource(currentPdf) {
  const { info } = await currentPdf.getMetadata();
  if (info?.EncryptFilterName) throw new ExportRefusal(ENCRYPTED_SOURCE);
}

// The open document with the values typed into its own form widgets, as an
// ArrayBuffer. With nothing typed the library answers the loaded bytes
// themselves (and warns when asked to save), so it is asked for them
// directly. Either answer is a new copy from its worker: when it fills its
// buffer, the buffer itself is taken rather than copied once more.
async function documentWithTypedValues(currentPdf) {
  const bytes = await (currentPdf.annotationStorage.size > 0 ? currentPdf.saveDocument() : currentPdf.getData());
  const whole = bytes instanceof Uint8Array && bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  return whole && bytes.buffer instanceof ArrayBuffer ? bytes.buffer : toArrayBuffer(bytes);
}

// The texts of the personal-data queues: the words they remove.
function queuedRedactionTexts() {
  return [
    ...pendingPiiRedactions().map((item) => item?.text),
    ...(Array.isArray(piiState.pendingPiiAnnotationRedactions) ? piiState.pendingPiiAnnotationRedactions : []).map(
      (item) => item?.text,
    ),
  ];
}

// Steps 2 to 5: the open document with its typed form values, then the
// requested removals performed on it by their engines. The words the
// redactions removed (queued personal data, the boxes' words the engine
// answers) are appended to `removedTexts`.
async function removeRequestedContent(currentPdf, PDFLib, removedTexts) {
  const removals = await collectTextRemovals(currentPdf);
  removedTexts.push(...queuedRedactionTexts());
  let input = await documentWithTypedValues(currentPdf);
  if (removals.length > 0) {
    input = await rewriteText(getPdfWorker(), input, removals, { engineMode: getRequestedEngineMode("textRewrite") });
  }
  const pages = await collectRedactionPages({
    blackBoxes: elementMaps.blackBoxes,
    pageRotations: elementMaps.pageRotations,
    currentPdf,
    document,
  });
  if (pages.length > 0) {
    // The engine reads the pages as the export does, from a repaired tree.
    const rebuilt = await rebuiltIfTreeRepaired(input, PDFLib);
    if (rebuilt) input = toArrayBuffer(rebuilt);
    input = await redactRectangles(() => getRedactionWorker(), input, pages, {
      engineMode: getRequestedEngineMode("rectRedact"),
      removedWords: removedTexts,
    });
  }
  return input;
}

// pdf-lib's metadata update on load would put its own name in /Producer
// (and in an absent /Creator); the document keeps its own, and only the
// dates are brought up to date as pdf-lib does.
async function loadKeepingOwnMetadata(PDFLib, input) {
  const pdfDoc = await PDFLib.PDFDocument.load(input, { updateMetadata: false, parseSpeed: OBJECTS_PER_PARSE_TICK });
  const now = new Date();
  pdfDoc.setModificationDate(now);
  if (!pdfDoc.getCreationDate()) pdfDoc.setCreationDate(now);
  return pdfDoc;
}

function applyMetadata(pdfDoc, metadata) {
  if (!metadata) return;
  if (metadata.title) pdfDoc.setTitle(metadata.title);
  if (metadata.author) pdfDoc.setAuthor(metadata.author);
  if (metadata.subject) pdfDoc.setSubject(metadata.subject);
  if (Array.isArray(metadata.keywords) && metadata.keywords.length > 0) pdfDoc.setKeywords(metadata.keywords);
}

// Step 8 up to the page order: metadata, imported form values, fonts.
function applyDocumentData(pdfDoc, state, { PDFLib }) {
  applyMetadata(pdfDoc, getStoredMetadata());
  const { form } = inspectFormFields(pdfDoc, FORM_VALUES_LABEL, { PDFLib });
  if (form) replayImportedFormValues(form, formFields, PDFLib);
  else if (formFields.size > 0) state.formStructureError = true;
  pdfDoc.registerFontkit(fontkitOnFirstUse());
}

// The page loads fontkit on the first read of its global, which costs a
// few hundred milliseconds; pdf-lib only calls `create` when it embeds a
// font file, so an export that embeds none never loads it.
function fontkitOnFirstUse() {
  return {
    create(...args) {
      const fontkit = fontkitLibrary();
      if (!fontkit) throw new Error("The font library (fontkit) is not loaded");
      return fontkit.create(...args);
    },
  };
}

function blankPageSize(original) {
  const base = pageBoxBaseSize(pageBoxByOriginal(original, document));
  return base ? pointsOfBaseSize(base) : null;
}

function takenFieldNames(pdfDoc, state, { PDFLib }) {
  const { fields, error } = inspectFormFields(pdfDoc, FIELD_NAMES_LABEL, { PDFLib });
  if (error) {
    state.formStructureError = true;
    return [];
  }
  return fields.map((field) => field.getName());
}

// Steps 9 to 14: each output page turned and composed (a page whose stored
// content a reader cannot finish keeps it apart from the additions), then
// the additions that belong to the document as a whole.
async function composePages(pdfDoc, pages, order, ensureUniqueFieldName, { PDFLib }) {
  const pace = createPacer();
  for (const [index, page] of pages.entries()) {
    await pace();
    const originalPage = order[index];
    const rotation = totalRotation(page.getRotation().angle, elementMaps.pageRotations.get(originalPage));
    page.setRotation(PDFLib.degrees(rotation));
    const stored = contentEntries(page, PDFLib);
    await composeOutputPage({
      pdfDoc,
      page,
      outputPage: index + 1,
      originalPage,
      pageBox: pageBoxByOriginal(originalPage, document),
      totalRotation: rotation,
      ensureUniqueFieldName,
    });
    keepDamagedContentApart(page, stored, { PDFLib, outputPage: index + 1 });
  }
  await addDocumentLevelContent({ order, pdfDoc });
}

async function flattenStep(pdfDoc, state, { PDFLib }) {
  try {
    return await flattenAcroForm(pdfDoc, { hasXfa: state.hasXfa, widgetCount: state.widgetCount, PDFLib });
  } catch (error) {
    state.formStructureError = true;
    throw error;
  }
}

// Whether the opened document's form asked readers to draw its fields
// (/NeedAppearances), read once per opened document from its pdf-lib
// document (an export keeps the flag as the file had it).
const askedForAppearances = new WeakMap();

function openedFormAskedForAppearances(currentPdf, PDFLib) {
  if (!askedForAppearances.has(currentPdf))
    askedForAppearances.set(currentPdf, asksForAppearances(getPdfDoc(), PDFLib));
  return askedForAppearances.get(currentPdf);
}

// Characters of a form field's value that no face of the editor has are
// left out of its drawing; the export says so, naming field and characters.
function reportLostCharacters(losses) {
  const sentence = lostCharactersSentence(losses);
  if (!sentence) return;
  console.warn(`[FORM-APPEARANCES] ${sentence}`);
  showToast(sentence, "warning", { title: "Form fields", autoDismiss: false });
}

// Step 16: the form's field appearances drawn, what nothing reaches any
// more pruned, the save (which draws no appearance again), an XFA form
// rasterised when flattening, and the flattening reported.
/**
 * @param {import("pdf-lib-plus-encrypt").PDFDocument} pdfDoc
 * @param {Record<string, any>} state
 * @param {{ flatten: boolean, flattenReport: { engineUsed: string, flattenedFieldCount?: number, widgetCount?: number, warnings?: string[] } | null, flattenStarted: number, form: object, PDFLib: typeof import("pdf-lib-plus-encrypt") }} options
 */
async function saveStep(pdfDoc, state, { flatten, flattenReport, flattenStarted, form, PDFLib }) {
  if (!state.formStructureError) reportLostCharacters(await drawFormForSave(pdfDoc, { PDFLib, ...form }));
  let bytes = await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: false, PDFLib });
  let report = flattenReport;
  if (flatten && state.hasXfa)
    ({ bytes, report } = await flattenXfaAfterSave(pdfDoc, bytes, { widgetCount: state.widgetCount }));
  if (flatten && report) {
    const requestedMode = getRequestedEngineMode("flatten");
    const fallbackReason = flattenFallbackReason(report.engineUsed, requestedMode);
    emitEditorEngineReport({
      operation: "flatten",
      requestedMode,
      engineUsed: report.engineUsed,
      ...(fallbackReason ? { fallbackReason } : {}),
      durationMs: Math.round(performance.now() - flattenStarted),
      outputBytes: bytes.length,
      pageCount: pdfDoc.getPageCount(),
      flattenedFieldCount: report.flattenedFieldCount,
      widgetCount: report.widgetCount,
      warnings: report.warnings,
      status: "ok",
    });
  }
  return bytes;
}

// The export in progress, or a settled promise. Two exports must not
// overlap: they share the engine workers, whose answers carry no request
// id, so each call waits for the one before it to settle.
/** @type {Promise<unknown>} */
let exportQueue = Promise.resolve();

/**
 * Runs `run` once the export before it has settled, and is the one the
 * next waits for.
 * @template T
 * @param {() => Promise<T>} run
 * @returns {Promise<T>}
 */
function queued(run) {
  const result = exportQueue.then(run);
  exportQueue = result.catch(() => {});
  return result;
}

/**
 * The export, one call at a time: a call made while another runs starts
 * once that one has resolved or rejected. Options: `flatten` (bake form
 * fields into the pages), `skipPassword` (leave out password protection),
 * `compression` (a level in place of the download menu's). Resolves with
 * {bytes}: the output PDF as a Uint8Array, null without a document; the
 * bytes are the caller's. Rejects on every failure that would leave the
 * output wrong: a removal that cannot be performed, a page with redaction
 * boxes that is not loaded, an element that cannot be placed, a form that
 * cannot be flattened, a pdf-lib load or save error, an encryption error.
 * The editor's open document is left as it was.
 * @param {{flatten?: boolean, skipPassword?: boolean, compression?: string}} [options]
 * @returns {Promise<{bytes: Uint8Array | null}>}
 */
export function exportPdfBytes(options = {}) {
  return queued(() => exportOnce(options));
}

/**
 * `exportPdfBytes` in the published form: resolves with {pdfBlob (a Blob of
 * type "application/pdf", made of the bytes at the end; null without a
 * document), flattenNeedsExternalFallback: false}.
 * @param {{flatten?: boolean, skipPassword?: boolean, compression?: string}} [options]
 */
export function generatePDF(options = {}) {
  return queued(async () => {
    const { bytes } = await exportOnce(options);
    const pdfBlob = bytes ? new Blob([/** @type {BlobPart} */ (bytes)], { type: PDF_TYPE }) : null;
    return { pdfBlob, flattenNeedsExternalFallback: false };
  });
}

/**
 * @param {{flatten?: boolean, skipPassword?: boolean, compression?: string}} [options]
 * @returns {Promise<{bytes: Uint8Array | null}>}
 */
async function exportOnce({ flatten = false, skipPassword = false, compression } = {}) {
  if (!getPdfDoc()) return { bytes: null };
  const PDFLib = pdfLib();
  clearInPlaceOutcome();
  const level = exportCompressionLevel(compression);
  // An untouched document is handed on as it was opened: its rebuild would
  // not be read, and for a large file it is most of the export's time.
  const baseline = await compressionBaseline({ level, flatten });
  const generated = baseline ? null : await rebuiltDocument({ flatten, PDFLib });
  const bytes = await compressionForExport(generated, { level, baseline });
  const password = skipPassword ? null : exportPassword(document);
  if (!password) return { bytes };
  const encrypted = await applyPasswordProtectionToBytes(
    bytes,
    password,
    // The appearances were drawn before the save; drawing them again
    // would put back the standard font's /DA that /DR lacks.
    { updateFieldAppearances: false, debugLabel: "editor-download", permissions: exportPermissions() },
    { PDFLib },
  );
  return { bytes: encrypted };
}

/**
 * Steps 1 to 16: the open document rebuilt with every edit, saved.
 * @param {{flatten: boolean, PDFLib: typeof import("pdf-lib-plus-encrypt")}} options
 * @returns {Promise<Uint8Array>}
 */
async function rebuiltDocument({ flatten, PDFLib }) {
  const env = { PDFLib };
  const currentPdf = getCurrentPdf();
  await refuseEncryptedSource(currentPdf);
  const form = {
    needAppearances: openedFormAskedForAppearances(currentPdf, PDFLib),
    typedWidgets: new Set(currentPdf.annotationStorage.serializable?.map?.keys() ?? []),
  };
  const removedTexts = [];
  const input = await removeRequestedContent(currentPdf, PDFLib, removedTexts);

  // The export's own document: the editor's stays as it was. Between the
  // steps over the whole document the window gets its turn.
  const pace = createPacer();
  const pdfDoc = await loadKeepingOwnMetadata(PDFLib, input);
  await pace();
  const state = preflightForm(pdfDoc, env);
  await pace();
  applyDocumentData(pdfDoc, state, env);
  await pace();
  const order = outputPageOrder(previewItemsInViewOrder());
  if (order.length === 0) throw new ExportRefusal(NO_PAGE_ORDER);
  const pages = rebuildPagesInOrder(pdfDoc, order, {
    blankPageSize: (original) => blankPageSize(original),
    PDFLib,
  });
  await pace();
  const documentFieldNames = takenFieldNames(pdfDoc, state, env);
  await pace();
  form.documentFields = new Set(documentFieldNames);
  const ensureUniqueFieldName = createFieldNameRegistry(documentFieldNames);
  await composePages(pdfDoc, pages, order, ensureUniqueFieldName, env);

  const flattenStarted = performance.now();
  const flattenReport = flatten ? await flattenStep(pdfDoc, state, env) : null;
  syncXmpWithInfo(pdfDoc, PDFLib);
  const bytes = await saveStep(pdfDoc, state, { flatten, flattenReport, flattenStarted, form, ...env });
  await reportRemovedWordPlaces(pdfDoc, removedTexts, PDFLib);
  return bytes;
}

// After a redaction, one notice names the places of the saved document
// that still hold a removed word; nothing there is removed without asking.
async function reportRemovedWordPlaces(pdfDoc, removedTexts, PDFLib) {
  const words = removedWordList(removedTexts);
  if (words.length === 0) return;
  const sentence = removedWordPlacesSentence(await findRemovedWordPlaces(pdfDoc, words, PDFLib));
  if (sentence) showToast(sentence, "warning", { title: "Redacted words remain", autoDismiss: false });
}
