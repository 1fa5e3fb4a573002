// One positioned run of text as the Word export reads it from a page: the
// record that the reading order (docx-layout) and the placement of
// superscripts and subscripts (docx-scripts) both work on. Coordinates are
// PDF points with the origin at the page's top left. Imports nothing.

export interface TextItem {
  text: string;
  fontName: string;
  fontSize: number;
  x: number;
  y: number;
  width: number;
  hasEOL: boolean;
  pageIndex: number;
  annotation?: { type: string; url: string | null; color: string | null };
  /** The item's column or band in the page's order (docx-columns); 0 when absent. */
  region?: number;
  /** The font's own name (subset prefix included), when the rendering library tells it. */
  face?: string;
  /** The width of a space in the item's font, in ems; null for a font without one; absent when unknown. */
  spaceEm?: number | null;
  /** How far a superscript or subscript was shifted from its line's baseline (docx-scripts). */
  rise?: number;
  /** A mark that opens its line (a footnote's or an affiliation's). */
  leadingMark?: boolean;
  /** The rendering library read a space (a blank item) between this item and the one before it, in another font. */
  spaceBefore?: boolean;
}
