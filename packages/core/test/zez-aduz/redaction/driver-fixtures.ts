// The redaction driver as the driver tests call it, and what they check
// the saved files with.

import * as pdfLibNamespace from "pdf-lib-plus-encrypt";
import { redactPdfRectanglesStructurallyWithPdfJs } from "../../../src/zez-aduz/redaction/driver";
import type { RectRedaction } from "../../../src/zez-aduz/redaction/support-plan";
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
