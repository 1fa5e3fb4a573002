// Names the optimizer adds to page XObject resources (forms of repeated
// paths, rendered images), and the number writer of the operators it adds.

import { PdfEngineError } from "../contracts/engine-error";
import { formatPdfNumber } from "../syntax/numbers";
import { resolveInheritedResources } from "../document/pdf-document";
import { PDFDict, PDFName, type PDFDocument, type PDFRef } from "../streams/pdf-library";

const KEY_RESOURCES = PDFName.of("Resources");
const KEY_XOBJECT = PDFName.of("XObject");
// A name search never runs past this many numbers: a page holds far fewer names.
const MAX_NAME_NUMBER = 1_000_000;

/** Operand text of a number: rounded to 6 decimals, no trailing zeros, "0" for -0 and non-finite values. */
export function formatPdfOperandNumber(value: number): string {
  return formatPdfNumber(value);
}

/** The page's XObject dictionary (own or inherited resources); undefined when it has none. */
export function pageXObjectDict(pdfDoc: PDFDocument, pageIndex: number): PDFDict | undefined {
  const page = pdfDoc.getPage(pageIndex);
  const xObjects = resolveInheritedResources(pdfDoc, page.node)?.lookup(KEY_XOBJECT);
  return xObjects instanceof PDFDict ? xObjects : undefined;
}

/**
 * `prefix` followed by the smallest number from 1 that no page of
 * `pageIndexes` has in its XObject resources.
 */
export function pickFreeXObjectName(pdfDoc: PDFDocument, pageIndexes: readonly number[], prefix: string): string {
  const dicts = pageIndexes.map((index) => pageXObjectDict(pdfDoc, index)).filter((dict) => dict !== undefined);
  for (let number = 1; number <= MAX_NAME_NUMBER; number += 1) {
    const key = PDFName.of(`${prefix}${number}`);
    if (!dicts.some((dict) => dict.has(key))) return `${prefix}${number}`;
  }
  throw new PdfEngineError(`No free XObject name starting with ${prefix} was found.`);
}

/**
 * Enters `ref` under `name` in the page's XObject resources, adding the
 * missing /Resources (on the page itself) and /XObject dictionaries.
 */
export function addPageXObject(pdfDoc: PDFDocument, pageIndex: number, name: string, ref: PDFRef): void {
  const page = pdfDoc.getPage(pageIndex);
  let resources = resolveInheritedResources(pdfDoc, page.node);
  if (!resources) {
    resources = PDFDict.withContext(pdfDoc.context);
    page.node.set(KEY_RESOURCES, resources);
  }
  let xObjects = resources.lookup(KEY_XOBJECT);
  if (!(xObjects instanceof PDFDict)) {
    xObjects = PDFDict.withContext(pdfDoc.context);
    resources.set(KEY_XOBJECT, xObjects);
  }
  (xObjects as PDFDict).set(PDFName.of(name), ref);
}
