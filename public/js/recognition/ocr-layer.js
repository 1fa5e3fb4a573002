// The invisible, selectable text layer laid over a recognised page: one
// span per recognised line, placed in the CSS pixels of the page's canvas
// and stretched to the line's width, so that selecting and copying on a
// scanned page picks the recognised words.

/** When true the layer's text is drawn in red on yellow, to check its placement. */
export const OCR_DEBUG_VISIBLE = false;

import { recognisedPageSlope, recognisedWordPlaces } from "../export/compose/recognised-words.js";

const LAYER_CLASS = "ocr-text-layer";
// Where Arial's baseline lies in a line box one font size high, from its top (in font sizes).
const BASELINE_IN_LINE = 0.85;
const SELECTION_STYLE_ID = "ocr-selection-style";
const FONT_SIZE_SHARE = 0.88;

function ensureSelectionStyle() {
  if (document.getElementById(SELECTION_STYLE_ID)) return;
  const style = document.createElement("style");
  style.id = SELECTION_STYLE_ID;
  style.textContent = `.${LAYER_CLASS} span::selection { background: rgba(0, 100, 255, 0.4); color: transparent; }`;
  document.head.append(style);
}

function shownSize(canvas) {
  const width = parseFloat(canvas.style.width) || canvas.getBoundingClientRect().width || canvas.clientWidth;
  const height = parseFloat(canvas.style.height) || canvas.getBoundingClientRect().height || canvas.clientHeight;
  return { width, height };
}

function blockBounds(block) {
  const bounds = block?.bounds;
  return Array.isArray(bounds) && bounds.length === 4 && bounds.every(Number.isFinite) ? bounds : null;
}

function layerSpan(text, style) {
  const span = document.createElement("span");
  span.textContent = text;
  Object.assign(span.style, {
    position: "absolute",
    fontFamily: "Arial, Helvetica, sans-serif",
    whiteSpace: "nowrap",
    color: OCR_DEBUG_VISIBLE ? "rgba(255, 0, 0, 0.6)" : "transparent",
    background: OCR_DEBUG_VISIBLE ? "rgba(255, 255, 0, 0.25)" : "transparent",
    userSelect: "text",
    cursor: "text",
    pointerEvents: "auto",
    ...style,
  });
  // Selecting text must not start the page's own gestures (panning, placing).
  for (const type of ["mousedown", "touchstart"]) span.addEventListener(type, (event) => event.stopPropagation());
  return span;
}

/** One span per word on the line's baseline, turned with the line and stretched to the word's length. */
function wordSpans(placed) {
  const baseline = BASELINE_IN_LINE * placed.size;
  return placed.words.map((word, k) => {
    const span = layerSpan(k + 1 < placed.words.length ? `${word.text} ` : word.text, {
      left: `${word.x}px`,
      top: `${word.y - baseline}px`,
      height: `${placed.size}px`,
      lineHeight: `${placed.size}px`,
      fontSize: `${placed.size}px`,
      transformOrigin: `0 ${baseline}px`,
      transform: `rotate(${placed.angle}rad)`,
    });
    requestAnimationFrame(() => {
      // The word alone, without its closing space, is fitted to the word's length.
      span.textContent = word.text;
      const natural = span.offsetWidth;
      span.textContent = k + 1 < placed.words.length ? `${word.text} ` : word.text;
      if (natural > 0 && word.width > 0)
        span.style.transform = `rotate(${placed.angle}rad) scaleX(${word.width / natural})`;
    });
    return span;
  });
}

function lineSpan(block, width, height) {
  const [x, y, w, h] = blockBounds(block);
  const span = document.createElement("span");
  span.textContent = String(block.text ?? "");
  const lineHeight = h * height;
  Object.assign(span.style, {
    position: "absolute",
    left: `${x * width}px`,
    top: `${y * height}px`,
    height: `${lineHeight}px`,
    lineHeight: `${lineHeight}px`,
    fontSize: `${FONT_SIZE_SHARE * lineHeight}px`,
    fontFamily: "Arial, Helvetica, sans-serif",
    whiteSpace: "nowrap",
    color: OCR_DEBUG_VISIBLE ? "rgba(255, 0, 0, 0.6)" : "transparent",
    background: OCR_DEBUG_VISIBLE ? "rgba(255, 255, 0, 0.25)" : "transparent",
    userSelect: "text",
    cursor: "text",
    pointerEvents: "auto",
    transformOrigin: "0 0",
  });
  // Selecting text must not start the page's own gestures (panning, placing).
  for (const type of ["mousedown", "touchstart"]) span.addEventListener(type, (event) => event.stopPropagation());
  const targetWidth = w * width;
  requestAnimationFrame(() => {
    const natural = span.offsetWidth;
    if (natural > 0 && targetWidth > 0) span.style.transform = `scaleX(${targetWidth / natural})`;
  });
  return span;
}

/**
 * Builds the text layer of one page box from its recognised blocks
 * (bounds as fractions of the page image, origin top left), replacing the
 * one before. The canvas sizes are not used: the layer takes the canvas's
 * shown size. Answers the layer, or null when the page box has no canvas.
 */
export function addOcrTextLayer(pageContainer, textBlocks, _canvasWidth, _canvasHeight) {
  pageContainer.querySelector(`.${LAYER_CLASS}`)?.remove();
  const canvas = pageContainer.querySelector("canvas");
  if (!canvas) return null;
  const { width, height } = shownSize(canvas);
  const layer = document.createElement("div");
  layer.className = LAYER_CLASS;
  Object.assign(layer.style, {
    position: "absolute",
    left: "0",
    top: "0",
    width: `${width}px`,
    height: `${height}px`,
    zIndex: "2",
    pointerEvents: "none",
    overflow: "visible",
    touchAction: "none",
  });
  ensureSelectionStyle();
  const slope = recognisedPageSlope(textBlocks, width, height);
  for (const block of textBlocks ?? []) {
    if (!blockBounds(block)) continue;
    // Lines that come with their words are laid out word by word, as the export writes them.
    const placed = recognisedWordPlaces(block, width, height, slope);
    if (placed) layer.append(...wordSpans(placed));
    else layer.append(lineSpan(block, width, height));
  }
  pageContainer.append(layer);
  return layer;
}
