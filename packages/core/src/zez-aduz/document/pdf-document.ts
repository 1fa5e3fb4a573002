// Loading and saving through the PDF library, and the document lookups all
// engines share.

import {
  PDFArray,
  PDFCatalog,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFNumber,
  PDFPageLeaf,
  PDFPageTree,
  PDFRef,
  PDFStream,
  type PDFDocument as PdfDocument,
} from "../streams/pdf-library";
import { repairLoadedDocument, type PageTreeLibrary } from "./page-tree";

const TREE_LIBRARY = {
  PDFArray,
  PDFDict,
  PDFName,
  PDFNumber,
  PDFPageLeaf,
  PDFPageTree,
  PDFRef,
  PDFStream,
} as unknown as PageTreeLibrary;

const MAX_RESOURCE_INHERITANCE_NODES = 64;

/** Save options; each engine states its own (see the engine drivers). */
export interface PdfNextSaveOptions {
  /** Pack objects into object streams (default true). */
  useObjectStreams?: boolean;
  /** Regenerate form field appearances before writing (default false). */
  updateFieldAppearances?: boolean;
  /** Objects written between yields to the event loop (the library's default when absent). */
  objectsPerTick?: number;
}

// The library recognises the catalogue by its /Type while parsing, and a
// root dictionary without one (which readers accept) leaves it without
// pages. The catalogue is whatever the trailer's /Root names.
function adoptUntypedCatalogue(pdfDoc: PdfDocument): void {
  if (pdfDoc.catalog instanceof PDFCatalog) return;
  const root = pdfDoc.context.trailerInfo.Root;
  const dict = root instanceof PDFRef ? pdfDoc.context.lookup(root) : root;
  if (!(dict instanceof PDFDict)) return;
  const catalogue = PDFCatalog.fromMapWithContext(new Map(dict.entries()), pdfDoc.context);
  if (root instanceof PDFRef) pdfDoc.context.assign(root, catalogue);
  else pdfDoc.context.trailerInfo.Root = catalogue;
  (pdfDoc as { catalog: PDFCatalog }).catalog = catalogue;
}

export interface PdfNextLoadOptions {
  /** Stamp the library as Producer and now as ModDate in /Info (the library's default, true). */
  updateMetadata?: boolean;
  /** Objects parsed between yields to the event loop (the library's default, 100, when absent). */
  objectsPerTick?: number;
}

/**
 * Loads PDF bytes into the library's object model. Encryption is ignored:
 * an encrypted file loads, its objects as stored (not deciphered). The
 * trailer's /Root is the catalogue even without /Type /Catalog; a page
 * tree the library cannot walk as stored (a loop, deep nesting, wrong
 * links) is rebuilt flat, a form field tree that loops is cut where it
 * loops. Fails with the library's error for bytes that are
 * not a PDF, and with a `PdfEngineError` naming a catalogue or page tree
 * that is not a dictionary.
 */
export async function loadPdfDocument(
  bytes: Uint8Array | ArrayBuffer,
  options: PdfNextLoadOptions = {},
): Promise<PdfDocument> {
  const { updateMetadata = true, objectsPerTick } = options;
  const pdfDoc = await PDFDocument.load(bytes, {
    ignoreEncryption: true,
    updateMetadata,
    ...(objectsPerTick === undefined ? {} : { parseSpeed: objectsPerTick }),
  });
  adoptUntypedCatalogue(pdfDoc);
  repairLoadedDocument(pdfDoc, TREE_LIBRARY);
  return pdfDoc;
}

/**
 * Serialises the document into a new byte array. Failures of the library
 * reach the caller unchanged.
 */
export async function savePdfNextDocument(pdfDoc: PdfDocument, options: PdfNextSaveOptions = {}): Promise<Uint8Array> {
  const { useObjectStreams = true, updateFieldAppearances = false, objectsPerTick } = options;
  const saved = await pdfDoc.save({
    useObjectStreams,
    updateFieldAppearances,
    ...(objectsPerTick === undefined ? {} : { objectsPerTick }),
  });
  return new Uint8Array(saved);
}

/** True when the catalogue's /AcroForm dictionary holds an /XFA entry. */
export function hasXfaPacket(pdfDoc: PdfDocument): boolean {
  const acroForm = pdfDoc.catalog.lookup(PDFName.of("AcroForm"));
  return acroForm instanceof PDFDict && acroForm.has(PDFName.of("XFA"));
}

/**
 * The page's /Resources dictionary, or the nearest one up its /Parent
 * chain; at most 64 nodes are looked at, the page being the first, so a
 * cyclic or overlong chain ends. Undefined when none is found.
 */
export function resolveInheritedResources(_pdfDoc: PdfDocument, pageNode: PDFDict): PDFDict | undefined {
  const resourcesKey = PDFName.of("Resources");
  const parentKey = PDFName.of("Parent");
  let node: PDFDict | undefined = pageNode;
  for (let visited = 0; node && visited < MAX_RESOURCE_INHERITANCE_NODES; visited += 1) {
    const resources = node.lookup(resourcesKey);
    if (resources instanceof PDFDict) return resources;
    const parent: unknown = node.lookup(parentKey);
    node = parent instanceof PDFDict ? parent : undefined;
  }
  return undefined;
}
