// Diagnostics of the password step, run only while the window flag
// `__QUILLSPAN_DEBUG_PASSWORD_PROTECT` is true: a summary of the bytes
// before and after encryption, both byte sets kept as artifacts, and a
// check that each opens and renders. The password is never logged, only
// its length.

import { keepArtifact, pdfObjectUrl } from "./diagnostics.js";
import { latin1Text } from "../bytes.js";
import { createPdfJsDocumentOptions, getPdfjsLib } from "../render/pdfjs-setup.js";

const ARTIFACT_LIST = "__passwordProtectionDebugArtifacts";
const HEAD_SCAN_BYTES = 200000;
const TAIL_SCAN_BYTES = 2048;
const HEADER_HEX_BYTES = 32;
const TAIL_PREVIEW_CHARS = 240;
const CHECK_RENDER_SCALE = 0.5;

const countOf = (text, word) => text.split(word).length - 1;

/** A summary of `bytes` read as Latin-1 over its first 200,000 and last 2,048 bytes. */
export function summarizePdfBytes(bytes) {
  const head = latin1Text(bytes.subarray(0, HEAD_SCAN_BYTES));
  const tail = latin1Text(bytes.subarray(Math.max(0, bytes.length - TAIL_SCAN_BYTES)));
  const scanned = head + tail;
  const first = bytes.subarray(0, HEADER_HEX_BYTES);
  return {
    size: bytes.length,
    headerHex: [...first].map((byte) => byte.toString(16).padStart(2, "0")).join(" "),
    headerText: latin1Text(first),
    hasEncrypt: scanned.includes("/Encrypt"),
    hasObjectStream: scanned.includes("/ObjStm"),
    hasXrefStream: scanned.includes("/XRef"),
    streamKeywordCountHint: countOf(scanned, "stream") - countOf(scanned, "endstream"),
    fontFileKeywordCountHint: countOf(scanned, "/FontFile"),
    colorSpaceKeywordCountHint: countOf(scanned, "/ColorSpace"),
    tailPreview: tail.slice(-TAIL_PREVIEW_CHARS),
  };
}

// Opens `bytes` with the rendering library and renders page 1; answers what it saw.
async function openAndRender(bytes, password) {
  const lib = getPdfjsLib();
  if (!lib) return { opened: false, reason: "rendering library missing" };
  const options = { data: bytes.slice(), ...(password ? { password } : {}) };
  const pdf = await lib.getDocument(createPdfJsDocumentOptions(options)).promise;
  try {
    const page = await pdf.getPage(1);
    const viewport = page.getViewport({ scale: CHECK_RENDER_SCALE });
    const canvas = document.createElement("canvas");
    canvas.width = Math.ceil(viewport.width);
    canvas.height = Math.ceil(viewport.height);
    const canvasContext = /** @type {CanvasRenderingContext2D} */ (canvas.getContext("2d"));
    await page.render({ canvas, canvasContext, viewport }).promise;
    const text = await page.getTextContent();
    return { opened: true, pageCount: pdf.numPages, textItemCount: text.items.length };
  } finally {
    await pdf.destroy();
  }
}

async function checkStage(stage, bytes, password, debugLabel) {
  const summary = summarizePdfBytes(bytes);
  console.log(`[PASSWORD-PROTECT-DEBUG] ${debugLabel}:${stage}`, summary);
  keepArtifact(ARTIFACT_LIST, {
    label: `${debugLabel}:${stage}`,
    size: bytes.length,
    url: pdfObjectUrl(bytes),
    createdAt: new Date().toISOString(),
    summary,
  });
  try {
    console.log(`[PASSWORD-PROTECT-DEBUG] ${debugLabel}:${stage} render`, await openAndRender(bytes, password));
  } catch (error) {
    console.log(`[PASSWORD-PROTECT-DEBUG] ${debugLabel}:${stage} render failed`, error?.message ?? String(error));
  }
}

/** Logs and keeps the diagnostics of one encryption; never throws. */
export async function recordPasswordDiagnostics({ before, after, password, debugLabel }) {
  console.log(`[PASSWORD-PROTECT-DEBUG] ${debugLabel}`, { passwordLength: password.length });
  await checkStage("before-encrypt", new Uint8Array(before), null, debugLabel);
  await checkStage("after-encrypt", new Uint8Array(after), password, debugLabel);
}
