// Reading the entries of font dictionaries that the codecs need.

import { PDFArray, PDFDict, PDFName, PDFNumber, type PDFObject } from "../streams/pdf-library";
import { decodePdfName } from "../streams/stream-filters";

/** The subtypes of simple fonts whose encoding the simple-font codec reads. */
export const SIMPLE_FONT_SUBTYPES: ReadonlySet<string> = new Set(["Type1", "MMType1", "TrueType"]);

export function lookupEntry(dict: PDFDict, key: string): PDFObject | undefined {
  return dict.lookup(PDFName.of(key));
}

export function lookupDict(dict: PDFDict, key: string): PDFDict | undefined {
  const value = lookupEntry(dict, key);
  return value instanceof PDFDict ? value : undefined;
}

export function lookupNumber(dict: PDFDict, key: string): number | undefined {
  const value = lookupEntry(dict, key);
  return value instanceof PDFNumber ? value.asNumber() : undefined;
}

export function lookupNameText(dict: PDFDict, key: string): string | undefined {
  return decodePdfName(lookupEntry(dict, key));
}

/** A font's /Encoding: its name (or /BaseEncoding name) and its /Differences, either possibly absent. */
export interface FontEncodingEntry {
  name: string | undefined;
  differences: PDFArray | undefined;
}

/** Reads /Encoding, through a reference when it is one: a name, or a dictionary with /BaseEncoding and /Differences. */
export function readFontEncoding(font: PDFDict): FontEncodingEntry {
  const encoding = lookupEntry(font, "Encoding");
  if (encoding instanceof PDFDict) {
    const differences = lookupEntry(encoding, "Differences");
    return {
      name: lookupNameText(encoding, "BaseEncoding"),
      differences: differences instanceof PDFArray ? differences : undefined,
    };
  }
  return { name: decodePdfName(encoding), differences: undefined };
}

/** The first /DescendantFonts entry of a Type0 font, when it is a dictionary. */
export function lookupDescendantFont(font: PDFDict): PDFDict | undefined {
  const descendants = lookupEntry(font, "DescendantFonts");
  if (!(descendants instanceof PDFArray) || descendants.size() === 0) return undefined;
  const first = descendants.lookup(0);
  return first instanceof PDFDict ? first : undefined;
}
