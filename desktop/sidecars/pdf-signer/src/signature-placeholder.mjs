// Adds an invisible signature field to a PDF with room for the signature,
// and fills that room once the signature over the rest of the file is known.
import PDFLib from "pdf-lib-plus-encrypt";

const { PDFArray, PDFDocument, PDFHexString, PDFName, PDFNumber, PDFString } = PDFLib;

// Bytes reserved for the DER signature: 32,768 hexadecimal digits.
export const SIGNATURE_LENGTH = 16384;
const BYTE_RANGE_MARK = "**********";
const FIELD_PREFIX = "Signature";
const WIDGET_FLAGS = 132; // Print and Locked
const SIG_FLAGS = 3; // SignaturesExist and AppendOnly
const DEFAULT_REASON = "Signed with Quillspan";

export class PdfSigningError extends Error {}

function existingFieldNames(acroForm) {
  const fields = acroForm?.lookup(PDFName.of("Fields"));
  if (!(fields instanceof PDFArray)) return new Set();
  const names = new Set();
  for (let i = 0; i < fields.size(); i += 1) {
    const name = fields.lookup(i)?.get?.(PDFName.of("T"));
    if (name) names.add(name.decodeText());
  }
  return names;
}

function freeFieldName(acroForm) {
  const taken = existingFieldNames(acroForm);
  let number = 1;
  while (taken.has(`${FIELD_PREFIX}${number}`)) number += 1;
  return `${FIELD_PREFIX}${number}`;
}

function addToPageAnnotations(page, widgetRef) {
  const annots = page.node.lookup(PDFName.of("Annots"));
  if (annots === undefined) page.node.set(PDFName.of("Annots"), page.doc.context.obj([widgetRef]));
  else if (annots instanceof PDFArray) annots.push(widgetRef);
}

function addToForm(doc, acroForm, widgetRef) {
  if (!acroForm) {
    doc.catalog.set(PDFName.of("AcroForm"), doc.context.obj({ Fields: [widgetRef], SigFlags: SIG_FLAGS }));
    return;
  }
  const fields = acroForm.lookup(PDFName.of("Fields"));
  if (fields instanceof PDFArray) fields.push(widgetRef);
  else acroForm.set(PDFName.of("Fields"), doc.context.obj([widgetRef]));
  acroForm.set(PDFName.of("SigFlags"), PDFNumber.of(SIG_FLAGS));
}

// Loads `pdfBytes`, registers the signature dictionary and its widget on the
// first page, and saves with a plain cross-reference table so that the
// placeholders stand in the file as written. Answers the saved bytes.
export async function withSignaturePlaceholder(pdfBytes, { signerName, reason, location, signingTime }) {
  let doc;
  try {
    doc = await PDFDocument.load(pdfBytes, { updateMetadata: false });
  } catch (error) {
    throw new PdfSigningError(`The PDF cannot be read: ${error.message}`);
  }
  const pages = doc.getPages();
  if (pages.length === 0) throw new PdfSigningError("The PDF has no pages");
  const { context } = doc;
  const byteRange = PDFArray.withContext(context);
  byteRange.push(PDFNumber.of(0));
  for (let i = 0; i < 3; i += 1) byteRange.push(PDFName.of(BYTE_RANGE_MARK));

  const signature = context.register(context.obj({
    Type: "Sig",
    Filter: "Adobe.PPKLite",
    SubFilter: "adbe.pkcs7.detached",
    ByteRange: byteRange,
    Contents: PDFHexString.of("0".repeat(SIGNATURE_LENGTH * 2)),
    Reason: PDFHexString.fromText(reason || DEFAULT_REASON),
    Location: PDFHexString.fromText(location || ""),
    M: PDFString.fromDate(signingTime),
    Name: PDFHexString.fromText(signerName),
  }));
  const acroForm = doc.catalog.lookup(PDFName.of("AcroForm"));
  const widget = context.register(context.obj({
    Type: "Annot",
    Subtype: "Widget",
    FT: "Sig",
    Rect: [0, 0, 0, 0],
    V: signature,
    T: PDFString.of(freeFieldName(acroForm)),
    F: WIDGET_FLAGS,
    P: pages[0].ref,
  }));
  addToPageAnnotations(pages[0], widget);
  addToForm(doc, acroForm, widget);
  return doc.save({ useObjectStreams: false });
}

function latin1(bytes) {
  return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString("latin1");
}

// Finds the placeholders written by withSignaturePlaceholder and writes the
// byte range into its own; answers { byteRange, signedBytes } where
// signedBytes is everything outside the /Contents string (brackets included).
export function fixByteRange(bytes) {
  const text = latin1(bytes);
  const marker = `[ 0 /${BYTE_RANGE_MARK} /${BYTE_RANGE_MARK} /${BYTE_RANGE_MARK} ]`;
  const rangeAt = text.lastIndexOf(marker);
  if (rangeAt < 0) throw new PdfSigningError("Could not find signature ByteRange placeholder");
  const contents = `<${"0".repeat(SIGNATURE_LENGTH * 2)}>`;
  const start = text.indexOf(contents, rangeAt);
  if (start < 0) throw new PdfSigningError("Could not find signature Contents placeholder");
  const end = start + contents.length;
  const byteRange = [0, start, end, bytes.length - end];
  const written = `[${byteRange.join(" ")}]`.padEnd(marker.length, " ");
  bytes.set(Buffer.from(written, "latin1"), rangeAt);
  const signedBytes = new Uint8Array(start + byteRange[3]);
  signedBytes.set(bytes.subarray(0, start), 0);
  signedBytes.set(bytes.subarray(end), start);
  return { byteRange, signedBytes };
}

// Writes `signature` (DER) as lower-case hexadecimal over the placeholder's
// digits, padded with zeros; refuses a signature that does not fit.
export function insertSignature(bytes, byteRange, signature) {
  const hex = Buffer.from(signature).toString("hex");
  if (hex.length > SIGNATURE_LENGTH * 2)
    throw new PdfSigningError(`The signature (${signature.length} bytes) does not fit the ${SIGNATURE_LENGTH} bytes reserved`);
  bytes.set(Buffer.from(hex.padEnd(SIGNATURE_LENGTH * 2, "0"), "latin1"), byteRange[1] + 1);
  return bytes;
}
