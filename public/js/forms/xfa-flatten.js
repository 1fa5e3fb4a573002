// The flattening of an XFA form to page images: every page of the saved
// document rendered by pdf.js (its form widgets drawn from the document's
// own values) and put into a new document as one picture per page, with
// the source's metadata. A purely dynamic XFA form, whose pages exist only
// in the XFA layer, cannot be drawn this way and is refused.

import { ExportRefusal } from "../export/engine-seams.js";
import { base64ToBytes } from "../bytes.js";

export const NO_BYTES = "XFA flatten requires PDF bytes.";
export const NO_CONTEXT = "Unable to create a 2D canvas context for XFA flattening.";
export const NO_PNG_BLOB = "Failed to serialize canvas to PNG.";
export const NO_PNG_PAYLOAD = "Canvas PNG data URL did not include a base64 payload.";
export const DYNAMIC_XFA =
  "This form is a dynamic XFA form: its pages exist only in its XFA data, which this editor " +
  "cannot draw, so it cannot be flattened. Export it without flattening, or flatten it in an XFA-capable application.";
const RENDER_SCALE = 2;
const PNG_TYPE = "image/png";
const DATA_URL_PAYLOAD = /^data:image\/png;base64,(.+)$/;
// Pages beyond this many pixels on a side are drawn smaller so that a
// hostile page size cannot ask for a canvas no browser can hold.
const MAX_CANVAS_SIDE = 16384;

function keywordsOf(source) {
  const keywords = source.getKeywords();
  if (Array.isArray(keywords)) return keywords;
  if (typeof keywords !== "string") return null;
  const list = keywords
    .split(",")
    .map((word) => word.trim())
    .filter(Boolean);
  return list.length > 0 ? list : null;
}

/**
 * Copies title, author, subject, keywords (a list, or a comma-separated
 * text split and trimmed), producer, creator and the creation and
 * modification dates from pdf-lib document `source` to `target`, each only
 * where the source has it.
 */
export function copyPdfDocumentMetadata(source, target) {
  const copies = [
    ["getTitle", "setTitle"],
    ["getAuthor", "setAuthor"],
    ["getSubject", "setSubject"],
    ["getProducer", "setProducer"],
    ["getCreator", "setCreator"],
    ["getCreationDate", "setCreationDate"],
    ["getModificationDate", "setModificationDate"],
  ];
  for (const [read, write] of copies) {
    const value = source[read]();
    if (value !== undefined && value !== null && value !== "") target[write](value);
  }
  const keywords = keywordsOf(source);
  if (keywords) target.setKeywords(keywords);
}

/**
 * The PNG bytes of `canvas`: its PNG blob (an OffscreenCanvas's
 * `convertToBlob`, an element's `toBlob`), or without blob support the
 * base64 payload of its PNG data URL. Rejects with NO_PNG_BLOB when the
 * canvas gives no blob and NO_PNG_PAYLOAD when the data URL has no payload.
 */
export async function canvasToPngBytes(canvas, { atobFn = globalThis.atob } = {}) {
  let blob;
  if (typeof canvas.convertToBlob === "function") {
    blob = await canvas.convertToBlob({ type: PNG_TYPE });
  } else if (typeof canvas.toBlob === "function") {
    blob = await new Promise((resolve) => canvas.toBlob(resolve, PNG_TYPE));
  } else {
    const match = DATA_URL_PAYLOAD.exec(String(canvas.toDataURL(PNG_TYPE)));
    if (!match) throw new Error(NO_PNG_PAYLOAD);
    return base64ToBytes(match[1], atobFn);
  }
  if (!blob) throw new Error(NO_PNG_BLOB);
  return new Uint8Array(await blob.arrayBuffer());
}

/**
 * True when `pdfDoc` (pdf-lib), an XFA document, is a purely dynamic XFA
 * form: its AcroForm lists no field and its pages carry no widget, so its
 * form exists only in the XFA layer. The /XFA entry itself is not asked
 * for: pdf-lib drops it from a document whose form it accessed.
 */
export function isDynamicXfaOnly(pdfDoc, PDFLib) {
  const { PDFName, PDFDict, PDFArray } = PDFLib;
  const acroForm = pdfDoc.catalog.lookupMaybe(PDFName.of("AcroForm"), PDFDict);
  const fields = acroForm?.lookupMaybe(PDFName.of("Fields"), PDFArray);
  if (fields && fields.size() > 0) return false;
  return !pdfDoc.getPages().some((page) => {
    const annots = page.node.lookupMaybe(PDFName.of("Annots"), PDFArray);
    return annots?.asArray().some((_, index) => {
      const annot = annots.lookupMaybe(index, PDFDict);
      return annot?.get(PDFName.of("Subtype")) === PDFName.of("Widget");
    });
  });
}

function renderScale(viewport) {
  const longest = Math.max(viewport.width, viewport.height) * RENDER_SCALE;
  return longest > MAX_CANVAS_SIDE ? RENDER_SCALE * (MAX_CANVAS_SIDE / longest) : RENDER_SCALE;
}

// Renders one page onto a white canvas; answers its PNG bytes.
async function rasterisePage(page, { pdfjsLib, createCanvas }) {
  const scale = renderScale(page.getViewport({ scale: 1 }));
  const viewport = page.getViewport({ scale });
  const canvas = createCanvas(Math.max(1, Math.ceil(viewport.width)), Math.max(1, Math.ceil(viewport.height)));
  const context = canvas.getContext("2d", { alpha: false });
  if (!context) throw new Error(NO_CONTEXT);
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  // The annotation storage mode draws the form widgets, with their values,
  // into the canvas; the default mode leaves them to an HTML layer.
  await page.render({
    canvas,
    canvasContext: context,
    viewport,
    annotationMode: pdfjsLib.AnnotationMode.ENABLE_STORAGE,
  }).promise;
  return canvasToPngBytes(canvas);
}

/**
 * A new PDF (bytes) whose pages are pictures of the pages of `pdfBytes`,
 * each at the page's size, with the metadata of `sourcePdfDoc` (pdf-lib).
 * `env` gives {PDFLib, pdfjsLib, createCanvas(width, height),
 * documentOptions (extra getDocument options)}. Throws NO_BYTES without
 * bytes and refuses (ExportRefusal, DYNAMIC_XFA) a purely dynamic XFA
 * form (`isDynamicXfaOnly`, or pdf.js finding the bytes pure XFA). The
 * pdf.js document is destroyed in every case.
 */
export async function flattenXfaPdf(sourcePdfDoc, pdfBytes, { PDFLib, pdfjsLib, createCanvas, documentOptions = {} }) {
  if (!pdfBytes || pdfBytes.length === 0) throw new Error(NO_BYTES);
  if (sourcePdfDoc && isDynamicXfaOnly(sourcePdfDoc, PDFLib)) throw new ExportRefusal(DYNAMIC_XFA);
  const output = await PDFLib.PDFDocument.create({ updateMetadata: false });
  if (sourcePdfDoc) copyPdfDocumentMetadata(sourcePdfDoc, output);
  // pdf.js takes the buffer it is given over; the caller's bytes stay whole.
  const task = pdfjsLib.getDocument({
    ...documentOptions,
    data: new Uint8Array(pdfBytes).slice(),
    enableXfa: true,
    enableAnnotationStorage: true,
  });
  try {
    const document = await task.promise;
    if (document.isPureXfa) throw new ExportRefusal(DYNAMIC_XFA);
    for (let number = 1; number <= document.numPages; number++) {
      const page = await document.getPage(number);
      try {
        const { width, height } = page.getViewport({ scale: 1 });
        const png = await output.embedPng(await rasterisePage(page, { pdfjsLib, createCanvas }));
        output.addPage([width, height]).drawImage(png, { x: 0, y: 0, width, height });
      } finally {
        page.cleanup();
      }
    }
    return await output.save({ updateFieldAppearances: false, useObjectStreams: false });
  } finally {
    await task.destroy();
  }
}
