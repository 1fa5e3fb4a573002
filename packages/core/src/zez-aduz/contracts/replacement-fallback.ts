// What the text rewrite reports of a layout-keeping replacement that the
// document's own font could not show: the text was removed only, and the
// caller draws the replacement in the face closest to this font; or, when
// the occurrence could not be rewritten at all, that it was left as it was.

/** The name and descriptor of a font, as a face chooser reads them. */
export interface PdfFontDescription {
  /** /Subtype: Type1, TrueType, Type0, Type3, ... */
  subtype: string;
  /** /BaseFont without a subset prefix (for Type 3, /Name when given); "" when none. */
  baseFont: string;
  /** The descriptor's /Flags. */
  flags?: number;
  /** The descriptor's /FontWeight. */
  fontWeight?: number;
  /** The descriptor's /ItalicAngle. */
  italicAngle?: number;
}

/** The style of text that the document's own font could not show anew. */
export interface ReplacementFallback {
  /** Index of the match in the request. */
  matchIndex: number;
  /** Document-wide number of the occurrence, from 1. */
  occurrence: number;
  pageNumber: number;
  /** Why the font could not show the replacement. */
  reason: string;
  /** The font of the replaced text, when the content names one. */
  font?: PdfFontDescription;
  /** The fill colour the stream sets for the text, RGB components 0-255. */
  fillColor?: [number, number, number];
  /** The Tf size in force. */
  fontSize: number;
  /** The replaced text's baseline, user-space y, when its line runs left to right. */
  baselineY?: number;
  /**
   * True when the occurrence could not be rewritten at all (its page's text
   * could not be matched to the content, say): it was left as it was, and
   * no box should stand in for it.
   */
  kept?: boolean;
}
