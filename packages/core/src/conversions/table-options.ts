// The table extractor's options and the shapes its stages pass along.

import type { HorizontalRule } from "./table-rules";
import type { RowMap } from "./table-rows";

export interface TableExtractOptions {
  leftRightMarginError: number;
  centerMarginError: number;
  enableHorizontalLineValidation: boolean;
  lineMaxWidth: number;
  lineDeduplicationYMargin: number;
  minAlignedColumns: number;
  minAlignmentMatches: number;
  maxConsecutiveLowMatches: number;
  maxRowGapMultiplier: number;
  maxLastRowGapAddition: number;
  combineByHeaders: boolean;
  combineByColumns: boolean;
  enableRowMerging: boolean;
  cellFusionWidthThreshold: number;
  debugCell: boolean;
  debug: boolean;
  onError: (error: unknown) => void;
  onOutput: (result: TableExtractionResult) => void;
}

export const defaultOptions: Readonly<TableExtractOptions> = Object.freeze({
  leftRightMarginError: 2.5,
  centerMarginError: 0.2,
  enableHorizontalLineValidation: true,
  lineMaxWidth: 2,
  lineDeduplicationYMargin: 0.5,
  minAlignedColumns: 2,
  minAlignmentMatches: 2,
  maxConsecutiveLowMatches: 2,
  maxRowGapMultiplier: 2,
  maxLastRowGapAddition: 5,
  combineByHeaders: false,
  combineByColumns: false,
  enableRowMerging: true,
  cellFusionWidthThreshold: 3.5,
  debugCell: true,
  debug: false,
  onError: (error: unknown) => console.error("Table extraction failed:", error),
  onOutput: () => {},
});

/** A table found on one page: its row keys (header first), header texts and grid rows. */
export interface DetectedTable {
  rows: string[];
  headerTextMap: string[];
  fallbackRows: string[][] | null;
  /** A table read from its drawn cell borders: every cell, top row first (no row keys then). */
  cells?: string[][];
}

/** A row of a table that may hold rows of several pages. */
export interface TableRowRef {
  pageNum: number;
  key: string;
}

/** A table as the CSV writer takes it: rows keyed by page and row key. */
export interface CombinedTable {
  rows: TableRowRef[];
  headerTextMap: string[];
  fallbackRows: string[][] | null;
  /** The cells of ruled tables, top row first; their rows are written as they stand. */
  cells?: string[][];
}

export interface TableExtractionResult {
  csvData: string;
  rawData: {
    tables: Array<{ pageNum: number; table: DetectedTable }>;
    groupedItemsByPage: Record<number, RowMap>;
    horizontalLines: HorizontalRule[];
    totalPages: number;
  };
  tablesFound: number;
}
