// Table extraction over a whole PDF with the caller's pdf.js: per page one
// operator list (for the rules and the grid parser) and one text content,
// tables detected page by page, then combined and written as CSV text.

import { boundedPdfJsOptions } from "../zez-aduz/document/pdfjs-opener";
import { sentenceForPdfJsOpenFailure } from "../zez-aduz/document/pdfjs-open-failure";
import type { OperatorCodes, OperatorList } from "./operator-walk";
import { combineTables, formatTableAsCSVString, type PageRowMaps } from "./table-csv";
import { detectTables } from "./table-detect";
import { isFontJunkTable } from "./table-junk";
import { collectEdges, fallbackParseTable, generateFallbackCSV, type GridPage } from "./table-grid";
import { findRuledTables, type RuledTable, type RuledTextItem } from "./table-ruled";
import {
  defaultOptions,
  type DetectedTable,
  type TableExtractOptions,
  type TableExtractionResult,
} from "./table-options";
import { deduplicateRules, findHorizontalRules, type HorizontalRule } from "./table-rules";
import { buildRowMap, mergeOverlappingRows, rowY, type RowMap } from "./table-rows";
import { tableRegions } from "./table-regions";
import { isTableShaped, type FontStyles } from "./table-shape";

/** The parts of pdf.js the extractor uses. */
export interface PdfjsLike {
  OPS: OperatorCodes | Record<string, number>;
  getDocument(source: Record<string, unknown>): { promise: Promise<PdfDocumentLike> };
}

export interface PdfDocumentLike {
  numPages: number;
  getPage(pageNumber: number): Promise<PdfPageLike>;
  destroy(): Promise<void>;
}

export interface PdfPageLike extends GridPage {
  getOperatorList(): Promise<OperatorList>;
}

/** A Blob or File-like input. */
export interface PdfFileLike {
  type?: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export const INVALID_FILE_MESSAGE = "Please provide a valid PDF file.";

/**
 * Extracts the tables of `file` (its type must contain "pdf") with `pdfjs`,
 * opening it with `documentOptions` (asset URLs, limits). Every failure is
 * passed to `options.onError` and rethrown; the document is destroyed in
 * every case.
 */
export async function extractTablesWith(
  pdfjs: PdfjsLike,
  file: PdfFileLike | null | undefined,
  options: Partial<TableExtractOptions> = {},
  documentOptions: Record<string, unknown> = {},
): Promise<TableExtractionResult> {
  const settings: TableExtractOptions = { ...defaultOptions, ...options };
  try {
    if (!file || typeof file.arrayBuffer !== "function" || !String(file.type ?? "").includes("pdf")) {
      throw new Error(INVALID_FILE_MESSAGE);
    }
    const data = new Uint8Array(await file.arrayBuffer());
    const document = await pdfjs
      .getDocument({ ...boundedPdfJsOptions(documentOptions), data })
      .promise.catch((error: unknown) => Promise.reject(sentenceForPdfJsOpenFailure(error)));
    let result: TableExtractionResult;
    try {
      result = await extractFromDocument(pdfjs.OPS as OperatorCodes, document, settings);
    } finally {
      await document.destroy();
    }
    settings.onOutput(result);
    return result;
  } catch (error) {
    settings.onError(error);
    throw error;
  }
}

/** The page's ruled tables; none when its drawing cannot be read (an unbalanced restore). */
function ruledTablesOf(operatorList: OperatorList, OPS: OperatorCodes, items: readonly unknown[]): RuledTable[] {
  let edges;
  try {
    edges = collectEdges(operatorList, OPS);
  } catch {
    return [];
  }
  const textItems = items.map((item) =>
    item && typeof (item as RuledTextItem).str === "string" && (item as RuledTextItem).transform
      ? (item as RuledTextItem)
      : null,
  );
  return findRuledTables(edges, textItems);
}

async function extractFromDocument(
  OPS: OperatorCodes,
  document: PdfDocumentLike,
  options: TableExtractOptions,
): Promise<TableExtractionResult> {
  const rules: HorizontalRule[] = [];
  const tables: Array<{ pageNum: number; table: DetectedTable }> = [];
  const groupedItemsByPage: PageRowMaps = {};
  for (let pageNum = 1; pageNum <= document.numPages; pageNum += 1) {
    const page = await document.getPage(pageNum);
    const operatorList = await page.getOperatorList();
    rules.push(...findHorizontalRules(operatorList, OPS, pageNum, options));
    const content = await page.getTextContent();
    if (content.items.length === 0) continue;
    // Tables with drawn cell borders are read from their grid; their text is no other table's.
    const ruled = ruledTablesOf(operatorList, OPS, content.items);
    const inRuled = new Set(ruled.flatMap((table) => [...table.items]));
    const pageTables: Array<{ top: number; table: DetectedTable }> = ruled.map((table) => ({
      top: table.top,
      table: { rows: [], headerTextMap: table.cells[0], fallbackRows: null, cells: table.cells },
    }));
    const { regionOfItem, count } = tableRegions(content.items);
    const styles = (content as { styles?: FontStyles }).styles ?? {};
    const rowMap: RowMap = new Map();
    groupedItemsByPage[pageNum] = rowMap;
    // The grid parser reads the text through this page, which answers the
    // content already read: one text content per page.
    const textPage: GridPage = { getTextContent: async () => content };
    for (let region = 0; region < count; region += 1) {
      const regionMap = buildRowMap(
        content.items.map((item, k) => (regionOfItem[k] === region && !inRuled.has(k) ? item : null)),
      );
      if (regionMap.size === 0) continue;
      if (options.enableRowMerging) {
        const report = mergeOverlappingRows(regionMap, options.cellFusionWidthThreshold);
        if (options.debugCell && report.merged.length > 0) {
          for (const { key, absorbed, pieces, fused } of report.merged) {
            console.log(
              `[tables] page ${pageNum}: row at y ${key} absorbed ${absorbed} row(s), ${pieces} piece(s) fused into ${fused}`,
            );
          }
        }
      }
      // Rows of different regions at one y stay apart: a region's keys after the first carry its number.
      const keyed: RowMap =
        region === 0 ? regionMap : new Map([...regionMap].map(([key, row]) => [`${key}~${region}`, row]));
      const found = await detectTables({
        rowMap: keyed,
        rules,
        pageNum,
        options,
        readGrid: async (headerY) =>
          generateFallbackCSV(await fallbackParseTable(operatorList, textPage, OPS), headerY),
      });
      for (const [key, row] of keyed) rowMap.set(key, row);
      for (const table of found) {
        // Rows of unmapped glyph codes line up like a table; they are dropped as no table.
        if (isFontJunkTable(table, keyed)) {
          if (options.debug)
            console.log(`[tables] page ${pageNum}: a candidate at y ${table.rows[0]} is font junk, dropped`);
          continue;
        }
        // Prose, captions, listings and labels that line up are no tables either.
        if (!isTableShaped(table, keyed, styles)) {
          if (options.debug)
            console.log(
              `[tables] page ${pageNum}: a candidate at y ${table.rows[0]} is not shaped as a table, dropped`,
            );
          continue;
        }
        pageTables.push({ top: rowY(table.rows[0]), table });
      }
    }
    // The page's tables from the top down, as a reader meets them.
    for (const { table } of pageTables.sort((a, b) => b.top - a.top)) tables.push({ pageNum, table });
  }
  const combined = combineTables(tables, groupedItemsByPage, options);
  const csvData = combined
    .map((table, index) => formatTableAsCSVString(table, index + 1, groupedItemsByPage, options))
    .join("");
  return {
    csvData,
    rawData: {
      tables,
      groupedItemsByPage,
      horizontalLines: deduplicateRules(rules, options.lineDeduplicationYMargin),
      totalPages: document.numPages,
    },
    tablesFound: tables.length,
  };
}
