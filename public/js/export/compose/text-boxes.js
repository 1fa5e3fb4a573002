// Text boxes on an output page: each box's lines are drawn where the
// editor shows them, from the first baseline of its live node and the
// lines the node renders, upright on a turned page, turned with the box,
// underlined when the box is; each line in runs of the faces that have
// its characters, in the order the editor shows them.

import { TEXT_BOX_DEFAULTS } from "../../elements/kinds.js";
import { inPlaceDrawingOf } from "../in-place-outcome.js";
import { textColor01 } from "./colors.js";
import { ascentAtSize, drawInFrame, drawTextRuns, rotationAbout } from "./frames.js";
import { splitTextIntoLines } from "./line-breaking.js";
import { getActualTextLines, measureFontAscent } from "./text-lines.js";

const DEFAULT_FONT_SIZE = TEXT_BOX_DEFAULTS.fontSize;
const DEFAULT_BOX_WIDTH = TEXT_BOX_DEFAULTS.width;
const LINE_ADVANCE = 1.2;
// The node's transparent border, in displayed px, above and beside its text.
const BORDER_PX = 1;
const WRAP_ALLOWANCE_PX = 2;
const UNDERLINE_OFFSET = 0.1;
const UNDERLINE_THICKNESS = 0.05;

/** The text box's node: its live text area, else the element with its id. */
export function textBoxNode(record, pageBox) {
  if (record.textarea?.isConnected) return record.textarea;
  const id = String(record.id ?? "");
  const selector = `[data-element-id="${typeof globalThis.CSS?.escape === "function" ? CSS.escape(id) : id}"]`;
  return pageBox?.querySelector(selector) ?? pageBox?.ownerDocument.querySelector(selector) ?? null;
}

function overrideFor(overrides, id) {
  if (!overrides) return undefined;
  return overrides instanceof Map ? overrides.get(id) : overrides[id];
}

// Baseline (points below the shown page's top), lines, line advance and
// base direction from the node; its rendered lines are copied when it
// shows `text` itself (`copyShown` is off when a queued removal changed
// the text). `font` is the text's layout (widths of mixed faces).
function layoutFromNode(node, text, font, size, { placement, zoom }, copyShown) {
  const style = node.ownerDocument.defaultView.getComputedStyle(node);
  const direction = style.direction === "rtl" ? "rtl" : "ltr";
  const topPx = parseFloat(node.style.top) || 0;
  const paddingPx = parseFloat(style.paddingTop) || 0;
  const baseline = ((topPx + paddingPx + measureFontAscent(node) + BORDER_PX) / zoom) * placement.sy;
  const maxWidth = ((node.clientWidth - WRAP_ALLOWANCE_PX) / zoom) * placement.sx;
  if (copyShown && node.value === text) {
    const shown = getActualTextLines(node);
    if (shown.lines.length > 0) {
      const advance = shown.lineHeight > 0 ? (shown.lineHeight / zoom) * placement.sy : size * LINE_ADVANCE;
      const lines = shown.lines.map((line) => ({ text: line, width: font.widthOfTextAtSize(line, size) }));
      return { baseline, lines, advance, direction, width: maxWidth };
    }
  }
  return {
    baseline,
    lines: splitTextIntoLines(text, font, size, maxWidth),
    advance: size * LINE_ADVANCE,
    direction,
    width: maxWidth,
  };
}

// Without a node: the stored top plus the font's ascent, the stored width.
function layoutFromRecord(record, text, font, size, { placement }) {
  const baseline = ((Number(record.y) || 0) + BORDER_PX) * placement.sy + ascentAtSize(font.primaryFont, size);
  const width = Number(record.width) > 0 ? Number(record.width) : DEFAULT_BOX_WIDTH;
  const maxWidth = (width - WRAP_ALLOWANCE_PX) * placement.sx;
  return {
    baseline,
    lines: splitTextIntoLines(text, font, size, maxWidth),
    advance: size * LINE_ADVANCE,
    direction: "ltr",
    width: maxWidth,
  };
}

// Lines start at the left edge; a right-to-left box's at its right edge.
function drawLines(page, lines, { font, size, color, advance, underline, direction, width, PDFLib }) {
  const rgb = PDFLib.rgb(color.r, color.g, color.b);
  lines.forEach((line, index) => {
    const y = -index * advance;
    const x = direction === "rtl" ? Math.max(0, width - line.width) : 0;
    if (line.text !== "") drawTextRuns(page, font.runsOf(line.text, direction), { x, y, size, color: rgb, PDFLib });
    if (underline && line.width > 0) {
      const lineY = y - UNDERLINE_OFFSET * size;
      page.drawLine({
        start: { x, y: lineY },
        end: { x: x + line.width, y: lineY },
        thickness: UNDERLINE_THICKNESS * size,
        color: rgb,
      });
    }
  });
}

async function drawTextBox(original, context) {
  const { page, PDFLib, placement, pageBox, fonts, overrides } = context;
  // A box whose words the text rewrite wrote into the page's own font is not
  // drawn twice; one whose words it left as they were is not drawn over them.
  const inPlace = inPlaceDrawingOf(original.id);
  if (inPlace?.written || inPlace?.kept) return;
  const record = inPlace?.style ? { ...original, ...inPlace.style } : original;
  const override = overrideFor(overrides, record.id);
  const text = override ?? record.text;
  if (typeof text !== "string" || text.trim() === "") return;
  const font = await fonts.textLayout(
    text,
    record.fontFamily || "helvetica",
    record.fontWeight || "normal",
    record.fontStyle || "normal",
  );
  const size = Number(record.fontSize) > 0 ? Number(record.fontSize) : DEFAULT_FONT_SIZE;
  const node = textBoxNode(record, pageBox);
  const layout = node
    ? layoutFromNode(node, text, font, size, context, override === undefined)
    : layoutFromRecord(record, text, font, size, context);

  // A box standing for removed words sits on their baseline, whatever the ascent of the face it is drawn in.
  if (Number.isFinite(inPlace?.baselineY) && placement.rotation === 0) {
    layout.baseline = placement.toPdf(0, 0).y - inPlace.baselineY;
  }
  const matrices = [placement.frame((Number(record.x) || 0) * placement.sx, layout.baseline)];
  const rotation = Number(record.rotation) || 0;
  if (rotation !== 0) {
    const widest = Math.max(0, ...layout.lines.map((line) => line.width));
    const cy = -(layout.lines.length * layout.advance) / 2 + ascentAtSize(font.primaryFont, size);
    matrices.push(rotationAbout(-rotation, widest / 2, cy));
  }
  drawInFrame(page, PDFLib, matrices, () =>
    drawLines(page, layout.lines, {
      font,
      size,
      color: textColor01(record.color),
      advance: layout.advance,
      underline: record.textDecoration === "underline",
      direction: layout.direction,
      width: layout.width,
      PDFLib,
    }),
  );
}

/**
 * Draws the text boxes `records` of one output page, in order. `context`
 * holds {page, PDFLib, placement, pageBox, zoom, fonts, overrides}. A box
 * whose text is blank is skipped. Rejects when a font cannot be had or a
 * box cannot be drawn: a text box is never dropped.
 */
export async function drawTextBoxes(records, context) {
  for (const record of records) await drawTextBox(record, context);
}
