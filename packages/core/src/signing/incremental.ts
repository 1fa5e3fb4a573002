// A signature added as an incremental update: the file's own bytes stay as
// they are, and after them come the new signature dictionary and widget,
// the objects that now name them (the page, the form, the catalog), a
// cross-reference section for those objects and a trailer whose /Prev
// leads to the file's last one. Every earlier signature covers bytes that
// do not change, so each stays valid for the revision it signed.
import type * as PdfLibNamespace from "pdf-lib-plus-encrypt";
import { latin1Bytes, latin1Text } from "./latin1";
import {
  addSignatureField,
  loadForSigning,
  PdfSigningError,
  type PlaceholderOptions,
  type PreparedDocument,
} from "./placeholder";

type PdfLib = typeof PdfLibNamespace;
type PDFRef = PdfLibNamespace.PDFRef;
type PDFObject = PdfLibNamespace.PDFObject;

// The last "startxref" must stand in the file's last kilobytes.
const TAIL_SEARCH_BYTES = 4096;
const START_XREF = /startxref\s+(\d+)\s+%%EOF\s*$/;

/** The offset the file's last "startxref" names; fails when the file has none at its end. */
export function lastCrossReferenceOffset(bytes: Uint8Array): number {
  const tail = latin1Text(bytes.subarray(Math.max(0, bytes.length - TAIL_SEARCH_BYTES)));
  const match = START_XREF.exec(tail);
  const offset = match ? Number(match[1]) : NaN;
  if (!Number.isSafeInteger(offset) || offset >= bytes.length)
    throw new PdfSigningError(
      "The PDF does not end with a cross-reference offset, so a signature cannot be appended to it",
    );
  return offset;
}

function serialized(object: PDFObject): Uint8Array {
  const bytes = new Uint8Array(object.sizeInBytes());
  object.copyBytesInto(bytes, 0);
  return bytes;
}

// The objects the new field changed: what holds the widget in the page's
// /Annots, the form and its /Fields, and the catalog, each the indirect
// object it lives in.
function changedRefs(lib: PdfLib, doc: PdfLibNamespace.PDFDocument, page: PdfLibNamespace.PDFPage): PDFRef[] {
  const { PDFName, PDFRef, PDFDict } = lib;
  const refs: PDFRef[] = [page.ref];
  const annots = page.node.get(PDFName.of("Annots"));
  if (annots instanceof PDFRef) refs.push(annots);
  const catalogRef = doc.context.trailerInfo.Root;
  if (catalogRef instanceof PDFRef) refs.push(catalogRef);
  const acroForm = doc.catalog.get(PDFName.of("AcroForm"));
  if (acroForm instanceof PDFRef) refs.push(acroForm);
  const form = doc.catalog.lookup(PDFName.of("AcroForm"));
  const fields = form instanceof PDFDict ? form.get(PDFName.of("Fields")) : undefined;
  if (fields instanceof PDFRef) refs.push(fields);
  return refs;
}

// Consecutive object numbers share one subsection of the table.
function crossReferenceTable(entries: { number: number; offset: number }[]): string {
  const sorted = [...entries].sort((a, b) => a.number - b.number);
  let table = "xref\n";
  for (let start = 0; start < sorted.length;) {
    let end = start + 1;
    while (end < sorted.length && sorted[end].number === sorted[end - 1].number + 1) end += 1;
    table += `${sorted[start].number} ${end - start}\n`;
    for (let i = start; i < end; i += 1) table += `${String(sorted[i].offset).padStart(10, "0")} 00000 n\r\n`;
    start = end;
  }
  return table;
}

/**
 * Adds the signature field with its placeholders to `pdfBytes` (see
 * addSignaturePlaceholder) as an incremental update: the answer's bytes
 * begin with `pdfBytes` unchanged. Usage rights stay (they cover the bytes
 * that are kept). Fails with PdfSigningError on a file pdf-lib cannot
 * read, an encrypted file (the appended objects would have to be encrypted
 * with its key), a file without a cross-reference offset at its end, and
 * as addSignatureField fails.
 */
export async function addIncrementalSignaturePlaceholder(
  lib: PdfLib,
  pdfBytes: Uint8Array,
  options: PlaceholderOptions,
): Promise<PreparedDocument> {
  const previous = lastCrossReferenceOffset(pdfBytes);
  const doc = await loadForSigning(lib, pdfBytes);
  const { trailerInfo } = doc.context;
  if (trailerInfo.Encrypt) throw new PdfSigningError("The PDF is encrypted; a signature cannot be appended to it");
  const added = addSignatureField(lib, doc, options, { removeUsageRights: false });
  const refs = [added.signature, added.widget, ...changedRefs(lib, doc, added.page)];
  const unique = [...new Map(refs.map((ref) => [ref.objectNumber, ref])).values()];

  const parts: Uint8Array[] = [pdfBytes];
  let offset = pdfBytes.length;
  const push = (bytes: Uint8Array) => {
    parts.push(bytes);
    offset += bytes.length;
  };
  push(latin1Bytes("\n"));
  const entries: { number: number; offset: number }[] = [];
  for (const ref of unique) {
    const object = doc.context.lookup(ref);
    if (!object) continue;
    entries.push({ number: ref.objectNumber, offset });
    push(latin1Bytes(`${ref.objectNumber} ${ref.generationNumber} obj\n`));
    push(serialized(object));
    push(latin1Bytes("\nendobj\n"));
  }
  const tableAt = offset;
  push(latin1Bytes(crossReferenceTable(entries)));
  const trailer = doc.context.obj({ Size: doc.context.largestObjectNumber + 1, Prev: previous });
  const { PDFName } = lib;
  if (trailerInfo.Root) trailer.set(PDFName.of("Root"), trailerInfo.Root as PDFObject);
  if (trailerInfo.Info) trailer.set(PDFName.of("Info"), trailerInfo.Info as PDFObject);
  if (trailerInfo.ID) trailer.set(PDFName.of("ID"), trailerInfo.ID as PDFObject);
  push(latin1Bytes("trailer\n"));
  push(serialized(trailer));
  push(latin1Bytes(`\nstartxref\n${tableAt}\n%%EOF\n`));

  const bytes = new Uint8Array(offset);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return { bytes, fieldName: added.fieldName, earlierSignatures: added.earlierSignatures, usageRightsRemoved: false };
}
