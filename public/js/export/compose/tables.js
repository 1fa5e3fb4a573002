// Tables on an output page: each cell a white rectangle with its border,
// its text in the lines the editor shows, at the sizes the cells have on
// the page (cells grown by typing export at their shown size).

import { ExportRefusal } from "../engine-seams.js";
import { hexToRgb01 } from "./colors.js";
import { drawTextRuns } from "./frames.js";
import { getActualTextLines } from "./text-lines.js";

const DEFAULTS = Object.freeze({ fontFamily: "helvetica", fontSize: 12, borderWidth: 1, borderColor: "#d1d5db" });
const UNREADABLE_BORDER = Object.freeze({ r: 0.82, g: 0.84, b: 0.85 });
const CELL_SIZE = Object.freeze({ width: 80, height: 28 });
// Cell padding, base px.
const PAD_X = 8;
const PAD_Y = 4;
const LINE_ADVANCE = 1.2;
const TEXT_COLOR = Object.freeze({ r: 0.12, g: 0.16, b: 0.21 });
const HEX = /^#?[0-9a-f]{6}$/i;

function tableNode(record, pageBox) {
  const id = String(record.id ?? "");
  return (
    pageBox?.querySelector(
      `.pdf-table[data-element-id="${typeof globalThis.CSS?.escape === "function" ? CSS.escape(id) : id}"]`,
    ) ?? null
  );
}

// The shown size of every cell (÷ zoom) goes into the record.
function refreshCellSizes(record, node, zoom) {
  for (const cell of node.querySelectorAll("td[data-row][data-col]")) {
    const entry = record.cells?.[Number(cell.dataset.row)]?.[Number(cell.dataset.col)];
    if (!entry) continue;
    entry.width = cell.offsetWidth / zoom;
    entry.height = cell.offsetHeight / zoom;
  }
}

function shownLines(node, row, col, text) {
  const cellText = node?.querySelector(`td[data-row="${row}"][data-col="${col}"] .cell-text`);
  if (cellText) {
    const shown = getActualTextLines(cellText);
    if (shown.lines.length > 0) return shown;
  }
  return { lines: String(text).split(/\r\n|\r|\n/), lineHeight: 0 };
}

async function drawCellText(cell, text, shown, style, context) {
  const { page, PDFLib, placement, zoom, fonts } = context;
  const font = await fonts.textLayout(text, style.fontFamily, "normal", "normal");
  const size = style.fontSize * placement.scale;
  const advance = shown.lineHeight > 0 ? (shown.lineHeight / zoom) * placement.sy : size * LINE_ADVANCE;
  const left = cell.left + PAD_X * placement.sx + style.borderWidth * placement.scale;
  const firstBaseline = cell.top + PAD_Y * placement.sy + size;
  const lastBaseline = cell.top + cell.height - PAD_Y * placement.sy;
  const color = PDFLib.rgb(TEXT_COLOR.r, TEXT_COLOR.g, TEXT_COLOR.b);
  shown.lines.forEach((line, index) => {
    const baseline = firstBaseline + index * advance;
    // A line is drawn only while it starts inside the cell.
    if (index > 0 && baseline > lastBaseline) return;
    if (line.trim() === "") return;
    const origin = placement.toPdf(left, baseline);
    drawTextRuns(page, font.runsOf(line), { ...origin, size, color, rotate: PDFLib.degrees(placement.angle), PDFLib });
  });
}

async function drawTable(record, context) {
  const { page, PDFLib, placement, pageBox, zoom } = context;
  const node = tableNode(record, pageBox);
  if (node) refreshCellSizes(record, node, zoom);
  const style = {
    fontFamily: record.fontFamily || DEFAULTS.fontFamily,
    fontSize: Number(record.fontSize) || DEFAULTS.fontSize,
    borderWidth: Number(record.borderWidth) || DEFAULTS.borderWidth,
  };
  const border = HEX.test(String(record.borderColor ?? DEFAULTS.borderColor).trim())
    ? hexToRgb01(record.borderColor ?? DEFAULTS.borderColor)
    : UNREADABLE_BORDER;
  const borderColor = PDFLib.rgb(border.r, border.g, border.b);
  let top = Number(record.y) || 0;
  for (const [row, cells] of (record.cells ?? []).entries()) {
    const rowHeight = Number(cells[0]?.height) || CELL_SIZE.height;
    let left = Number(record.x) || 0;
    for (const [col, entry] of cells.entries()) {
      const width = Number(entry?.width) || CELL_SIZE.width;
      const rect = placement.rect(left, top, width, rowHeight);
      page.drawRectangle({ ...rect, color: PDFLib.rgb(1, 1, 1), borderWidth: 0 });
      page.drawRectangle({ ...rect, borderWidth: style.borderWidth * placement.scale, borderColor });
      const text = String(entry?.text ?? "");
      if (text.trim() !== "") {
        const cell = { left: left * placement.sx, top: top * placement.sy, height: rowHeight * placement.sy };
        await drawCellText(cell, text, shownLines(node, row, col, text), style, context);
      }
      left += width;
    }
    top += rowHeight;
  }
}

/**
 * Draws the tables `records` (`tableData`) of one output page, after
 * writing the cells' shown sizes into the records. `context` holds {page,
 * PDFLib, placement, pageBox, zoom, fonts, log, outputPage}. A table that
 * cannot be drawn is logged and skipped; a cell text no font can draw
 * rejects with an ExportRefusal.
 */
export async function drawTables(records, context) {
  for (const record of records) {
    try {
      await drawTable(record, context);
    } catch (error) {
      if (error instanceof ExportRefusal) throw error;
      context.log.error(`Table ${record.id} on page ${context.outputPage} could not be drawn.`, error);
    }
  }
}
