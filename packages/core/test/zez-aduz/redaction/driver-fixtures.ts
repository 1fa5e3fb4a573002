// The redaction driver as the driver tests call it, and what they check
// the saved files with.

import * as pdfLibNamespace from "pdf-lib-plus-encrypt";
import { redactPdfRectanglesStructurallyWithPdfJs } from "../../../src/zez-aduz/redaction/driver";
import type { RectRedaction } from "../../../src/zez-aduz/redaction/support-plan";
import {
  PDFArray,
  PDFDict,
  type PDFDocument,
  PDFName,
  type PDFObject,
  PDFRawStream,
  PDFRef,
  PDFString,
} from "../../../src/zez-aduz/streams/pdf-library";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";
import { fileShowsText } from "../rewrite/rewrite-fixtures";
import { openInNode } from "../text/text-fixtures";

// Node sees the library's CommonJS build, whose names sit on its default export.
export const { PDFHexString } = (
  typeof pdfLibNamespace.PDFHexString === "function" ? pdfLibNamespace : Reflect.get(pdfLibNamespace, "default")
) as typeof pdfLibNamespace;

/** The driver with pdf.js under Node. */
export const redact = (bytes: Uint8Array, redactions: RectRedaction[]) =>
  redactPdfRectanglesStructurallyWithPdfJs(bytes, redactions, openInNode);

/** Whether the text stands anywhere in an inflated file: as written, as hex, or as UTF-16BE hex. */
export function fileHolds(inflated: string, text: string): boolean {
  return (
    fileShowsText(inflated, text) ||
    inflated.toLowerCase().includes(Buffer.from(text, "utf16le").swap16().toString("hex"))
  );
}

// Every stream's decoded text and every string reachable from the page (not through /Parent).
export function reachableText(pdfDoc: PDFDocument, page: PDFDict): string {
  const seen = new Set<PDFObject>();
  const texts: string[] = [];
  const stack: PDFObject[] = [page];
  while (stack.length > 0) {
    const current = stack.pop()!;
    const object = current instanceof PDFRef ? pdfDoc.context.lookup(current) : current;
    if (!object || seen.has(object)) continue;
    seen.add(object);
    if (object instanceof PDFRawStream) {
      texts.push(latin1BytesToString(decodePdfStreamBytes(object)));
      stack.push(object.dict);
    } else if (object instanceof PDFDict) {
      for (const [key, value] of object.entries()) if (key !== PDFName.of("Parent")) stack.push(value);
    } else if (object instanceof PDFArray) stack.push(...object.asArray());
    else if (object instanceof PDFString || object instanceof PDFHexString) texts.push(object.decodeText());
  }
  return texts.join("\n");
}
