// An invisible signature field with room for the signature: the signature
// dictionary and its widget are added with pdf-lib, the file is saved with a
// plain cross-reference table, the byte range is written into its
// placeholder and the DER signature over the rest of the file into the
// reserved /Contents. pdf-lib comes in as an argument, so the page (with its
// classic-script copy) and the signing script (with the npm package) share
// this module.
import type * as PdfLibNamespace from "pdf-lib-plus-encrypt";
import { hexOf, latin1Bytes, latin1Text } from "./latin1";
import { literalTextBody } from "./pdf-strings";

type PdfLib = typeof PdfLibNamespace;
type PDFDict = PdfLibNamespace.PDFDict;
type PDFRef = PdfLibNamespace.PDFRef;

/** Bytes reserved for the DER signature: 32,768 hexadecimal digits. */
export const SIGNATURE_LENGTH = 16384;
const BYTE_RANGE_MARK = "**********";
const FIELD_PREFIX = "Signature";
const WIDGET_FLAGS = 132; // Print and Locked
const SIG_FLAGS = 3; // SignaturesExist and AppendOnly
export const DEFAULT_REASON = "Signed with Quillspan";
const CONTENTS_PLACEHOLDER = `<${"0".repeat(SIGNATURE_LENGTH * 2)}>`;
const RANGE_PLACEHOLDER = `[ 0 /${BYTE_RANGE_MARK} /${BYTE_RANGE_MARK} /${BYTE_RANGE_MARK} ]`;

export class PdfSigningError extends Error {}

/**
 * How the dictionary's texts are written: "literal" strings (escaped ASCII,
 * else UTF-16BE) or "utf16-hex" hexadecimal UTF-16BE strings.
 */
export type StringForm = "literal" | "utf16-hex";

export interface PlaceholderOptions {
  signerName: string;
  reason: string;
  location: string;
  /** The /M text, a PDF date. */
  signingDate: string;
  stringForm: StringForm;
}

export interface PreparedDocument {
  /** The saved file with both placeholders. */
  bytes: Uint8Array;
  /** The new field's name, the first free "SignatureN". */
  fieldName: string;
  /** Names of the signature fields that already held a signature. */
  earlierSignatures: string[];
  /** The file's usage rights (/Perms /UR3) were removed. */
  usageRightsRemoved: boolean;
}

function fieldDicts(lib: PdfLib, acroForm: PDFDict | undefined): PDFDict[] {
  const fields = acroForm?.lookup(lib.PDFName.of("Fields"));
  if (!(fields instanceof lib.PDFArray)) return [];
  const dicts: PDFDict[] = [];
  for (let i = 0; i < fields.size(); i += 1) {
    const field = fields.lookup(i);
    if (field instanceof lib.PDFDict) dicts.push(field);
  }
  return dicts;
}

function fieldName(lib: PdfLib, field: PDFDict): string | null {
  const name = field.lookup(lib.PDFName.of("T"));
  return name instanceof lib.PDFString || name instanceof lib.PDFHexString ? name.decodeText() : null;
}

function freeFieldName(taken: Set<string>): string {
  let number = 1;
  while (taken.has(`${FIELD_PREFIX}${number}`)) number += 1;
  return `${FIELD_PREFIX}${number}`;
}

function textObject(lib: PdfLib, text: string, form: StringForm) {
  return form === "literal" ? lib.PDFString.of(literalTextBody(text)) : lib.PDFHexString.fromText(text);
}

function addToPageAnnotations(lib: PdfLib, page: PdfLibNamespace.PDFPage, widget: PDFRef) {
  const annots = page.node.lookup(lib.PDFName.of("Annots"));
  if (annots === undefined) page.node.set(lib.PDFName.of("Annots"), page.doc.context.obj([widget]));
  else if (annots instanceof lib.PDFArray) annots.push(widget);
}

function addToForm(lib: PdfLib, doc: PdfLibNamespace.PDFDocument, acroForm: PDFDict | undefined, widget: PDFRef) {
  if (!acroForm) {
    doc.catalog.set(lib.PDFName.of("AcroForm"), doc.context.obj({ Fields: [widget], SigFlags: SIG_FLAGS }));
    return;
  }
  const fields = acroForm.lookup(lib.PDFName.of("Fields"));
  if (fields === undefined) acroForm.set(lib.PDFName.of("Fields"), doc.context.obj([widget]));
  else if (fields instanceof lib.PDFArray) fields.push(widget);
  else throw new PdfSigningError("The document's form has a /Fields entry that is not an array");
  acroForm.set(lib.PDFName.of("SigFlags"), lib.PDFNumber.of(SIG_FLAGS));
}

// Usage rights (/Perms /UR3, and the older /UR) are a signature over the
// file as its issuer wrote it; the rewritten file breaks it, and readers
// then warn that the form's extended features are gone. Standard practice
// on a changed file: remove the entry, and its signature dictionary unless
// a field still holds that dictionary.
function removeUsageRights(lib: PdfLib, doc: PdfLibNamespace.PDFDocument, fields: PDFDict[]): boolean {
  const { PDFName, PDFDict, PDFRef } = lib;
  const perms = doc.catalog.lookup(PDFName.of("Perms"));
  if (!(perms instanceof PDFDict)) return false;
  const heldByFields = new Set(
    fields
      .map((field) => field.get(PDFName.of("V")))
      .filter((value) => value instanceof PDFRef)
      .map((ref) => String(ref)),
  );
  let removed = false;
  for (const key of ["UR3", "UR"]) {
    const value = perms.get(PDFName.of(key));
    if (value === undefined) continue;
    perms.delete(PDFName.of(key));
    if (value instanceof PDFRef && !heldByFields.has(String(value))) doc.context.delete(value);
    removed = true;
  }
  if (perms.keys().length === 0) doc.catalog.delete(PDFName.of("Perms"));
  return removed;
}

/**
 * Loads `pdfBytes` with `lib` (pdf-lib), registers the signature dictionary
 * (/Type /Sig, /Filter /Adobe.PPKLite, /SubFilter /adbe.pkcs7.detached,
 * /ByteRange and /Contents placeholders, /Reason, /Location, /M, /Name) and
 * its invisible widget on the first page, and saves without object streams
 * so that the placeholders stand in the file as written. Usage rights
 * (/Perms /UR3), which the rewrite breaks, are removed. Fails with
 * PdfSigningError on a file pdf-lib cannot read, without pages, or whose
 * form's /Fields is not an array.
 */
export async function addSignaturePlaceholder(
  lib: PdfLib,
  pdfBytes: Uint8Array,
  options: PlaceholderOptions,
): Promise<PreparedDocument> {
  const doc = await loadForSigning(lib, pdfBytes);
  const added = addSignatureField(lib, doc, options, { removeUsageRights: true });
  const bytes = await doc.save({ useObjectStreams: false });
  return {
    bytes,
    fieldName: added.fieldName,
    earlierSignatures: added.earlierSignatures,
    usageRightsRemoved: added.usageRightsRemoved,
  };
}

/** `pdfBytes` loaded with `lib`, its metadata untouched; fails with PdfSigningError when pdf-lib cannot read it. */
export async function loadForSigning(lib: PdfLib, pdfBytes: Uint8Array): Promise<PdfLibNamespace.PDFDocument> {
  try {
    return await lib.PDFDocument.load(pdfBytes, { updateMetadata: false });
  } catch (error) {
    throw new PdfSigningError(`The PDF cannot be read: ${(error as Error).message}`);
  }
}

/** What addSignatureField added, and the objects it changed. */
export interface AddedField {
  fieldName: string;
  earlierSignatures: string[];
  usageRightsRemoved: boolean;
  /** The new signature dictionary and widget, and the page that shows the widget. */
  signature: PDFRef;
  widget: PDFRef;
  page: PdfLibNamespace.PDFPage;
}

/** Names of the signature fields of `doc` that hold a signature. */
export function earlierSignatureNames(lib: PdfLib, doc: PdfLibNamespace.PDFDocument): string[] {
  const acroForm = doc.catalog.lookup(lib.PDFName.of("AcroForm"));
  const fields = fieldDicts(lib, acroForm instanceof lib.PDFDict ? acroForm : undefined);
  return fields
    .filter(
      (field) =>
        field.lookup(lib.PDFName.of("FT")) === lib.PDFName.of("Sig") && field.get(lib.PDFName.of("V")) !== undefined,
    )
    .map((field) => fieldName(lib, field) ?? "(unnamed)");
}

/**
 * Adds to `doc` the signature dictionary with its placeholders and its
 * invisible widget on the first page, and registers the field in the form
 * (see addSignaturePlaceholder); removes the usage rights when asked.
 * Fails with PdfSigningError for a document without pages or whose form's
 * /Fields is not an array.
 */
export function addSignatureField(
  lib: PdfLib,
  doc: PdfLibNamespace.PDFDocument,
  options: PlaceholderOptions,
  { removeUsageRights: removeRights }: { removeUsageRights: boolean },
): AddedField {
  const pages = doc.getPages();
  if (pages.length === 0) throw new PdfSigningError("The PDF has no pages");
  const { context } = doc;
  const { PDFArray, PDFName, PDFNumber, PDFHexString, PDFString } = lib;
  const byteRange = PDFArray.withContext(context);
  byteRange.push(PDFNumber.of(0));
  for (let i = 0; i < 3; i += 1) byteRange.push(PDFName.of(BYTE_RANGE_MARK));

  const form = options.stringForm;
  const signature = context.register(
    context.obj({
      Type: "Sig",
      Filter: "Adobe.PPKLite",
      SubFilter: "adbe.pkcs7.detached",
      ByteRange: byteRange,
      Contents: PDFHexString.of("0".repeat(SIGNATURE_LENGTH * 2)),
      Reason: textObject(lib, options.reason || DEFAULT_REASON, form),
      Location: textObject(lib, options.location || "", form),
      M: PDFString.of(options.signingDate),
      Name: textObject(lib, options.signerName, form),
    }),
  );
  const acroForm = doc.catalog.lookup(PDFName.of("AcroForm"));
  const formDict = acroForm instanceof lib.PDFDict ? acroForm : undefined;
  const fields = fieldDicts(lib, formDict);
  const taken = new Set(fields.map((field) => fieldName(lib, field)).filter((name): name is string => name !== null));
  const earlierSignatures = earlierSignatureNames(lib, doc);
  const usageRightsRemoved = removeRights ? removeUsageRights(lib, doc, fields) : false;
  const name = freeFieldName(taken);
  const widget = context.register(
    context.obj({
      Type: "Annot",
      Subtype: "Widget",
      FT: "Sig",
      Rect: [0, 0, 0, 0],
      V: signature,
      T: PDFString.of(name),
      F: WIDGET_FLAGS,
      P: pages[0].ref,
    }),
  );
  addToPageAnnotations(lib, pages[0], widget);
  addToForm(lib, doc, formDict, widget);
  return { fieldName: name, earlierSignatures, usageRightsRemoved, signature, widget, page: pages[0] };
}

export interface FixedRange {
  byteRange: [number, number, number, number];
  /** Everything outside the /Contents string (brackets included). */
  signedBytes: Uint8Array;
}

/**
 * Finds the placeholders written by addSignaturePlaceholder (the last
 * ByteRange placeholder and the /Contents string right after it), writes
 * [0, a, b, L - b] into the ByteRange placeholder padded with spaces, so no
 * byte moves, and answers the range and the bytes it covers.
 */
export function fixByteRange(bytes: Uint8Array): FixedRange {
  const text = latin1Text(bytes);
  const rangeAt = text.lastIndexOf(RANGE_PLACEHOLDER);
  const start = rangeAt < 0 ? -1 : text.indexOf(CONTENTS_PLACEHOLDER, rangeAt);
  // The Contents string must be the entry right after the ByteRange, not a
  // string of zeros elsewhere in the file.
  const between = start < 0 ? "" : text.slice(rangeAt + RANGE_PLACEHOLDER.length, start);
  if (start < 0 || !/^\s*\/Contents\s*$/.test(between))
    throw new PdfSigningError("Could not find signature Contents placeholder");
  const end = start + CONTENTS_PLACEHOLDER.length;
  const byteRange: [number, number, number, number] = [0, start, end, bytes.length - end];
  bytes.set(latin1Bytes(`[${byteRange.join(" ")}]`.padEnd(RANGE_PLACEHOLDER.length, " ")), rangeAt);
  const signedBytes = new Uint8Array(start + byteRange[3]);
  signedBytes.set(bytes.subarray(0, start), 0);
  signedBytes.set(bytes.subarray(end), start);
  return { byteRange, signedBytes };
}

/**
 * Writes `signature` (DER) as lower-case hexadecimal over the placeholder's
 * digits, right-padded with "0"; a signature longer than the reserved bytes
 * fails and leaves `bytes` untouched.
 */
export function insertSignature(bytes: Uint8Array, byteRange: readonly number[], signature: Uint8Array): Uint8Array {
  if (signature.length > SIGNATURE_LENGTH)
    throw new PdfSigningError(
      `The signature (${signature.length} bytes) does not fit the ${SIGNATURE_LENGTH} bytes reserved`,
    );
  bytes.set(latin1Bytes(hexOf(signature).padEnd(SIGNATURE_LENGTH * 2, "0")), byteRange[1] + 1);
  return bytes;
}
