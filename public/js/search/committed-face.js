// A committed replacement box shown as the export will write it: while the
// box stands for one span where it was put, on one line and unturned, and
// the face the rendering library loaded for that span's PDF font has a
// glyph for each of its characters, the box is drawn in that face with its
// first baseline on the span's own baseline and its first character at the
// span's start. The record keeps the registry face the box was made with,
// and typing in the box shows that face again. Display only: the record's
// place, text and style are never changed here.

import { standsForOneSpanInPlace } from "../elements/span-replacement.js";
import { textSourceOfSpan } from "../render/text-layer.js";
import { widthWithinPage } from "../tools/text-box/fit.js";
import { applyFaceStack, faceStack } from "../tools/text-box/node.js";
import { zoomInForce } from "./text-layer-model.js";

const UPRIGHT_TOLERANCE = 1e-6;
// Room after the measured text, so that rounding never wraps or clips it.
const WIDTH_SLACK = 4;

let measuring = null;

function context2d() {
  measuring ??= document.createElement("canvas").getContext("2d");
  return measuring;
}

function widthIn(font, text) {
  const context = context2d();
  context.font = font;
  return context.measureText(text).width;
}

function fontObjectOf(page, fontName) {
  try {
    return page?.commonObjs?.has(fontName) ? page.commonObjs.get(fontName) : null;
  } catch {
    return null;
  }
}

// Whether the library's face `family` is loaded into the page's fonts.
function faceLoaded(family) {
  const fonts = globalThis.document?.fonts;
  if (!fonts) return false;
  for (const face of fonts) if (face.family.replace(/["']/gu, "") === family && face.status === "loaded") return true;
  return false;
}

/**
 * Whether face `family` (loaded) has a glyph for every non-blank character
 * of `text`: a character it lacks is drawn by the fall-back, so its width
 * then differs between two fall-backs of different widths.
 */
export function faceShowsText(family, text, size = 32) {
  for (const character of new Set(String(text).replace(/\s/gu, ""))) {
    const mono = widthIn(`${size}px "${family}", monospace`, character);
    const serif = widthIn(`${size}px "${family}", serif`, character);
    if (Math.abs(mono - serif) > 0.01) return false;
  }
  return true;
}

// The span's start and baseline in displayed px from the top left of `pageBox`
// and the library's face name, or null for turned text or an unloaded face.
function spanPlacement(span, pageBox) {
  const source = textSourceOfSpan(span);
  const item = source?.items[source.index];
  const font = fontObjectOf(source?.page, item?.fontName);
  const family = typeof font?.loadedName === "string" ? font.loadedName : null;
  if (!item || !family || !faceLoaded(family) || typeof source.page.getViewport !== "function") return null;
  const [, b, c, , e, f] = item.transform;
  const unit = source.page.getViewport({ scale: 1 });
  if (Math.abs(b) > UPRIGHT_TOLERANCE || Math.abs(c) > UPRIGHT_TOLERANCE || unit.rotation % 360 !== 0) return null;
  const viewport = source.page.getViewport({ scale: pageBox.clientWidth / unit.width });
  const [x, y] = viewport.convertToViewportPoint(e, f);
  return { family, x, y };
}

function clearPreview(node) {
  const saved = node.dataset.documentFace;
  if (!saved) return;
  delete node.dataset.documentFace;
  node.style.translate = "";
  node.style.whiteSpace = "";
  if (node.dataset.widthBeforePreview !== undefined) node.style.width = node.dataset.widthBeforePreview;
  delete node.dataset.widthBeforePreview;
  if (node.dataset.faceName) applyFaceStack(node, node.dataset.faceName);
}

function applyPreview(record, node, span, pageBox) {
  clearPreview(node);
  if (!node.isConnected || !standsForOneSpanInPlace(record, span.dataset.spanId)) return;
  const placement = spanPlacement(span, pageBox);
  if (!placement || !faceShowsText(placement.family, record.text)) return;
  const registryStack = node.dataset.faceName ? faceStack(node.dataset.faceName, node.value) : "";
  node.style.fontFamily = registryStack ? `"${placement.family}", ${registryStack}` : `"${placement.family}"`;
  node.dataset.documentFace = placement.family;
  const style = getComputedStyle(node);
  const size = Number.parseFloat(style.fontSize);
  const context = context2d();
  context.font = `${style.fontSize} ${style.fontFamily}`;
  const metrics = context.measureText(node.value);
  const width = metrics.width + WIDTH_SLACK;
  node.dataset.widthBeforePreview = node.style.width;
  // One line while it fits before the page's right margin; past it the text wraps there.
  const room = widthWithinPage(node, zoomInForce(), record);
  if (width <= room) {
    node.style.whiteSpace = "pre";
    if (!(Number.parseFloat(node.style.width) >= width)) node.style.width = `${width}px`;
  }
  context.font = `${style.fontSize} "${placement.family}"`;
  const face = context.measureText("M");
  const ascent = face.fontBoundingBoxAscent;
  const descent = Math.abs(face.fontBoundingBoxDescent);
  const lineHeight = Number.parseFloat(style.lineHeight) || size * 1.2;
  const box = node.getBoundingClientRect();
  const page = pageBox.getBoundingClientRect();
  const textLeft =
    box.left -
    page.left +
    (Number.parseFloat(style.borderLeftWidth) || 0) +
    (Number.parseFloat(style.paddingLeft) || 0);
  const baseline =
    box.top -
    page.top +
    (Number.parseFloat(style.borderTopWidth) || 0) +
    (Number.parseFloat(style.paddingTop) || 0) +
    (lineHeight - ascent - descent) / 2 +
    ascent;
  node.style.translate = `${placement.x - textLeft}px ${placement.y - baseline}px`;
}

/**
 * Shows the box {record, node} standing for `span` on `pageBox` in the
 * span's own face whenever it is not being edited: now, when it is not
 * focused, and after each edit; focusing it shows its registry face again.
 */
export function showInDocumentFaceWhenCommitted({ record, node }, span, pageBox) {
  const apply = () => applyPreview(record, node, span, pageBox);
  node.addEventListener("focus", () => clearPreview(node));
  node.addEventListener("blur", apply);
  if (document.activeElement !== node) apply();
}
