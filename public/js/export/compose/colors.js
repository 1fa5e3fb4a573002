// Colours of the element records as the page composition reads them: hex
// colours #rrggbb, CSS rgb() and rgba() texts. A leaf module.

const CHANNEL_MAX = 255;
const HEX_COLOR = /^#?([0-9a-f]{6})$/i;
const CSS_RGB = /^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*([\d.]+)\s*)?\)$/i;

/** Opacity of a markup colour given without alpha, and the colour of unreadable markup. */
export const MARKUP_DEFAULT_OPACITY = 0.4;
const MARKUP_FALLBACK = Object.freeze({ color: Object.freeze({ r: 1, g: 1, b: 0 }), opacity: MARKUP_DEFAULT_OPACITY });

/**
 * `color` as a lower-case #rrggbb. Trims; "transparent", a value that is
 * not text, or anything but six hex digits (with or without "#") gives
 * `fallback`.
 */
export function normalizeHexColor(color, fallback = "#000000") {
  if (typeof color !== "string") return fallback;
  const match = HEX_COLOR.exec(color.trim());
  return match ? `#${match[1].toLowerCase()}` : fallback;
}

/** {r, g, b} in 0..1 of `normalizeHexColor(color, fallback)`. */
export function hexToRgb01(color, fallback = "#000000") {
  const hex = normalizeHexColor(color, fallback).slice(1);
  const channel = (index) => parseInt(hex.slice(index, index + 2), 16) / CHANNEL_MAX;
  return { r: channel(0), g: channel(2), b: channel(4) };
}

function cssRgb(color) {
  const match = typeof color === "string" ? CSS_RGB.exec(color.trim()) : null;
  if (!match) return null;
  const [r, g, b] = match.slice(1, 4).map((value) => Math.min(Number(value), CHANNEL_MAX) / CHANNEL_MAX);
  return { color: { r, g, b }, alpha: match[4] === undefined ? null : Math.min(1, Number(match[4])) };
}

/**
 * A text colour in 0..1: a CSS rgb(r, g, b) gives its three numbers, a hex
 * colour its pairs; anything else is black.
 */
export function textColor01(color) {
  return cssRgb(color)?.color ?? hexToRgb01(color, "#000000");
}

/**
 * A markup colour and opacity: rgb() or rgba() gives the colour and its
 * alpha (0.4 without one); a hex colour opacity 1; anything else yellow at 0.4.
 */
export function markupColor(color) {
  const css = cssRgb(color);
  if (css) return { color: css.color, opacity: css.alpha ?? MARKUP_DEFAULT_OPACITY };
  if (typeof color === "string" && HEX_COLOR.test(color.trim())) return { color: hexToRgb01(color), opacity: 1 };
  return { color: { ...MARKUP_FALLBACK.color }, opacity: MARKUP_FALLBACK.opacity };
}
