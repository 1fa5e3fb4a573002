// Redaction boxes at export: each box (base px, turned about its centre by
// its own rotation) becomes a rectangle in the page's PDF user space, and
// all pages with boxes go to the redaction worker as one request. A box is
// never dropped: a page that cannot be found stops the export.

import { ExportRefusal, ENGINE_AVAILABILITY, MISSING_ENGINE_MESSAGES } from "./engine-seams.js";
import { isBlankPageBox, pageBoxBaseSize, pageBoxByOriginal, pageBoxByVisible } from "../render/page-lookup.js";
import { totalRotation } from "../render/rotation.js";
import { toArrayBuffer } from "./text-removals.js";
import { refusalSentence, requestFromWorker, workerErrorText } from "./worker-request.js";

const DEGREES_TO_RADIANS = Math.PI / 180;

/** The four corners of `box` (base px) turned by its `rotation` (degrees, clockwise on screen) about its centre. */
export function turnedBoxCorners(box) {
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  const angle = (Number(box.rotation) || 0) * DEGREES_TO_RADIANS;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return [
    [-1, -1],
    [1, -1],
    [1, 1],
    [-1, 1],
  ].map(([sx, sy]) => {
    const dx = (sx * box.width) / 2;
    const dy = (sy * box.height) / 2;
    return [cx + dx * cos - dy * sin, cy + dx * sin + dy * cos];
  });
}

/**
 * One rect entry of `redactionPageRects` for `box`: the axis-aligned bounds
 * in PDF user space of its turned corners, scaled to the viewport by
 * (kx, ky) and converted with the viewport's display-to-PDF conversion.
 * `startY` counts from the top: pageHeight − minY − h.
 */
export function boxToRedactionRect(box, { viewport, kx, ky, pageHeight, pageRotation }) {
  const points = turnedBoxCorners(box).map(([x, y]) => viewport.convertToPdfPoint(x * kx, y * ky));
  const xs = points.map((point) => point[0]);
  const ys = points.map((point) => point[1]);
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  const w = Math.max(...xs) - minX;
  const h = Math.max(...ys) - minY;
  return { startX: minX, startY: pageHeight - minY - h, w, h, pageRotation, boxRotation: box.rotation ?? 0 };
}

// The refusal of a page with boxes that the rendering library cannot read.
function unreadablePageSentence(key, error) {
  const cause = /circular reference/iu.test(String(error?.message))
    ? "the document's page tree leads back to itself"
    : "the file is damaged there";
  return `Page ${key} cannot be read (${cause}), so its redaction boxes cannot be applied.`;
}

function findPageBox(key, document) {
  return pageBoxByOriginal(key, document) ?? pageBoxByVisible(key, document);
}

/**
 * The `redactionPageRects` of every page of `blackBoxes` that holds boxes,
 * in map order. Pages inserted in the editor (blank) and keys beyond the
 * document's page count are skipped: there is no source content under the
 * box. Throws "Redaction failed: page <key> is not loaded. Please try
 * again." when a page with boxes has no page box.
 */
export async function collectRedactionPages({ blackBoxes, pageRotations, currentPdf, document = globalThis.document }) {
  const pages = [];
  for (const [key, boxes] of blackBoxes) {
    if (!Array.isArray(boxes) || boxes.length === 0) continue;
    const pageBox = findPageBox(key, document);
    if (!pageBox) throw new Error(`Redaction failed: page ${key} is not loaded. Please try again.`);
    if (isBlankPageBox(pageBox) || key > currentPdf.numPages) continue;
    const page = await currentPdf.getPage(key).catch((error) => {
      console.error(`Reading page ${key} for its redaction boxes failed: ${error?.message ?? error}`);
      throw new ExportRefusal(unreadablePageSentence(key, error));
    });
    const rotation = totalRotation(page.rotate, pageRotations.get(key));
    const viewport = page.getViewport({ scale: 1, rotation });
    const base = pageBoxBaseSize(pageBox);
    if (!base) throw new Error(`Redaction failed: page ${key} is not rendered yet. Please try again.`);
    const geometry = {
      viewport,
      kx: viewport.width / base.width,
      ky: viewport.height / base.height,
      pageHeight: viewport.viewBox[3] - viewport.viewBox[1],
      pageRotation: rotation,
    };
    const rects = boxes.map((box) => boxToRedactionRect(box, geometry));
    if (rects.length > 0) pages.push({ pageNum: key, pageHeight: geometry.pageHeight, rects });
  }
  return pages;
}

/** The `rectRedactionRequest` for `pages` over `input` (an ArrayBuffer the message copies). */
export function buildRectRedactionRequest(input, pages, engineMode) {
  return { fileBuffer: input, rectangles: pages, engineMode, pageScale: 1 };
}

function settleRectRedaction(data) {
  if (data && typeof data === "object" && data.error) {
    return { error: `Redaction Worker Error: ${data.error}`, sentence: refusalSentence(data, data.error) };
  }
  if (data && typeof data === "object" && data.buffer) return { value: data };
  return null;
}

/**
 * Sends `pages` to the redaction `worker` and resolves with the redacted
 * bytes as an ArrayBuffer. Rejects with "Redaction Worker Error: " and the
 * worker's error, or "Redaction Worker Failed: " and a worker error event's
 * message; a refusal of the engine carries its sentence (see
 * failure-sentence.js). Throws an ExportRefusal while the engine is not
 * part of this build. The words the engine says it removed are appended to
 * `removedWords` when it is given.
 */
export async function redactRectangles(
  getWorker,
  input,
  pages,
  { engineMode, availability = ENGINE_AVAILABILITY, removedWords },
) {
  if (!availability.rectRedact) throw new ExportRefusal(MISSING_ENGINE_MESSAGES.rectRedact);
  const answer = await requestFromWorker(getWorker(), buildRectRedactionRequest(input, pages, engineMode), {
    settle: settleRectRedaction,
    onWorkerError: (event) => `Redaction Worker Failed: ${workerErrorText(event)}`,
  });
  if (removedWords && Array.isArray(answer.removedWords)) {
    removedWords.push(...answer.removedWords.filter((word) => typeof word === "string"));
  }
  return toArrayBuffer(answer.buffer);
}
