// The colour of existing text that a text box takes over: the span's own
// computed colour, else the ink sampled from the page canvas under it,
// else the library's item colour, else the text tool's colour.

import { byIdOrNull } from "../dom.js";

const INK_MIN_ALPHA = 32;
const PAPER_MIN_BRIGHTNESS = 245;

function isVisibleColor(color) {
  return typeof color === "string" && color !== "" && color !== "transparent" && !color.includes("rgba(0, 0, 0, 0)");
}

// The share of the qualifying pixels, darkest first, that is averaged: the
// glyphs' solid ink, not the anti-aliased edges that blend it with the paper.
const INK_SHARE = 0.25;

/**
 * The ink colour [r, g, b] of the canvas under `span`: of the pixels with
 * alpha ≥ 32 and brightness ≤ 245, the darkest quarter (at least one) is
 * averaged and rounded; null when there is no such pixel or the canvas
 * cannot be read.
 */
export function inferSpanTextColorFromCanvas(pageContainer, span) {
  const canvas = pageContainer?.querySelector("canvas");
  if (!canvas || !canvas.width || !canvas.height) return null;
  const canvasRect = canvas.getBoundingClientRect();
  const spanRect = span.getBoundingClientRect();
  if (!(canvasRect.width > 0) || !(canvasRect.height > 0)) return null;
  const scaleX = canvas.width / canvasRect.width;
  const scaleY = canvas.height / canvasRect.height;
  const x = Math.max(0, Math.floor((spanRect.left - canvasRect.left) * scaleX));
  const y = Math.max(0, Math.floor((spanRect.top - canvasRect.top) * scaleY));
  if (x >= canvas.width || y >= canvas.height) return null;
  const width = Math.min(Math.max(1, Math.ceil(spanRect.width * scaleX)), canvas.width - x);
  const height = Math.min(Math.max(1, Math.ceil(spanRect.height * scaleY)), canvas.height - y);
  let data;
  try {
    data = canvas.getContext("2d", { willReadFrequently: true }).getImageData(x, y, width, height).data;
  } catch {
    return null;
  }
  const ink = [];
  for (let index = 0; index < data.length; index += 4) {
    const [r, g, b, a] = [data[index], data[index + 1], data[index + 2], data[index + 3]];
    const brightness = (r + g + b) / 3;
    if (a < INK_MIN_ALPHA || brightness > PAPER_MIN_BRIGHTNESS) continue;
    ink.push({ brightness, index });
  }
  if (ink.length === 0) return null;
  ink.sort((left, right) => left.brightness - right.brightness);
  const darkest = ink.slice(0, Math.max(1, Math.ceil(ink.length * INK_SHARE)));
  const sum = [0, 0, 0];
  for (const { index } of darkest) {
    sum[0] += data[index];
    sum[1] += data[index + 1];
    sum[2] += data[index + 2];
  }
  return sum.map((total) => Math.round(total / darkest.length));
}

/** The colour for a text box replacing `span`: {sourceTextColor, sampledCanvasColor, source}. */
export function resolveEditedTextSourceColor(pageContainer, span, computedStyle) {
  const computed = computedStyle?.color;
  if (isVisibleColor(computed))
    return { sourceTextColor: computed, sampledCanvasColor: null, source: "computed-style" };
  const sampled = inferSpanTextColorFromCanvas(pageContainer, span);
  if (sampled) {
    const color = `rgb(${sampled[0]}, ${sampled[1]}, ${sampled[2]})`;
    return { sourceTextColor: color, sampledCanvasColor: color, source: "canvas-sample" };
  }
  if (span?.dataset?.sourceColor) {
    return { sourceTextColor: span.dataset.sourceColor, sampledCanvasColor: null, source: "pdfjs-text-item" };
  }
  const picker = byIdOrNull("font-color", HTMLInputElement)?.value || "#000000";
  return { sourceTextColor: picker, sampledCanvasColor: null, source: "picker-fallback" };
}
