// The page tree the engines read. The export rebuilds the document from
// pdf-lib's reading, whose load repairs a page tree that loops or nests too
// deep; the redaction engine and the optimizer read the bytes themselves,
// so bytes whose tree needed that repair are handed to them rebuilt, and
// every engine sees the pages the export and the editor show.

import { wasRepairedOnLoad } from "../document/pdf-lib-limits.js";

/**
 * `bytes` (an ArrayBuffer or a byte array) saved again from pdf-lib's
 * repaired reading when their page or field tree needed a repair; null
 * when it did not (or pdf-lib cannot read them: the engine then judges
 * them itself).
 */
export async function rebuiltIfTreeRepaired(bytes, PDFLib = globalThis.PDFLib) {
  let pdfDoc;
  try {
    pdfDoc = await PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
  } catch {
    return null;
  }
  if (!wasRepairedOnLoad(pdfDoc)) return null;
  return pdfDoc.save({ useObjectStreams: false, updateFieldAppearances: false });
}
