// Signing a whole PDF in the page: placeholder, byte range, detached CMS
// without signed attributes, and a check of the result with the verifier
// before anyone is told it worked.
import type * as PdfLibNamespace from "pdf-lib-plus-encrypt";
import type * as PkijsNamespace from "pkijs";
import { createPkcs7Signature, type CryptoLibraries } from "./credentials";
import { addIncrementalSignaturePlaceholder } from "./incremental";
import {
  addSignaturePlaceholder,
  earlierSignatureNames,
  fixByteRange,
  insertSignature,
  loadForSigning,
  PdfSigningError,
} from "./placeholder";
import { formatPdfDate } from "./pdf-strings";
import { verifyPdfSignatures } from "./verify";

export interface SigningLibraries extends CryptoLibraries {
  pdfLib: typeof PdfLibNamespace;
}

export interface SigningRequest {
  signerName: string;
  reason: string;
  location: string;
  privateKey: CryptoKey;
  certificate: PkijsNamespace.Certificate;
  signingTime?: Date;
  /**
   * Add the signature as an incremental update after the file's own bytes,
   * so that the signatures it already holds stay valid (for a file that
   * was not changed since it was opened).
   */
  appendToFile?: boolean;
}

export interface SignedDocument {
  bytes: Uint8Array;
  fieldName: string;
  earlierSignatures: string[];
  usageRightsRemoved: boolean;
}

/**
 * Signs `pdfBytes` as `request` says, with literal strings and a local PDF
 * date, and answers the signed bytes with the new field's name and the
 * names of signatures that were already there. With `appendToFile` the
 * answer begins with `pdfBytes` unchanged. Fails (PdfSigningError) when
 * the file cannot be prepared, the CMS does not fit, or the new signature
 * does not verify over the whole file.
 */
export async function signPdfBytes(
  libs: SigningLibraries,
  pdfBytes: Uint8Array,
  request: SigningRequest,
): Promise<SignedDocument> {
  const prepare = request.appendToFile ? addIncrementalSignaturePlaceholder : addSignaturePlaceholder;
  const prepared = await prepare(libs.pdfLib, pdfBytes, {
    signerName: request.signerName,
    reason: request.reason,
    location: request.location,
    signingDate: formatPdfDate(request.signingTime ?? new Date()),
    stringForm: "literal",
  });
  const { byteRange, signedBytes } = fixByteRange(prepared.bytes);
  const signature = await createPkcs7Signature(libs, signedBytes, request.privateKey, request.certificate);
  const bytes = insertSignature(prepared.bytes, byteRange, signature);
  const report = await verifyPdfSignatures(bytes, libs);
  const own = report.signatures[report.signatures.length - 1];
  if (!own || !own.integrityValid || !own.coversWholeDocument || own.byteRange.join(" ") !== byteRange.join(" ")) {
    const reason = own?.errors.join(" ") || "it does not cover the file";
    throw new PdfSigningError(`The signature did not verify: ${reason}`);
  }
  return {
    bytes,
    fieldName: prepared.fieldName,
    earlierSignatures: prepared.earlierSignatures,
    usageRightsRemoved: prepared.usageRightsRemoved,
  };
}

/**
 * Names of the signature fields of `pdfBytes` that hold a signature (empty
 * when none do). Fails with PdfSigningError when pdf-lib cannot read it.
 */
export async function signaturesHeldBy(lib: typeof PdfLibNamespace, pdfBytes: Uint8Array): Promise<string[]> {
  return earlierSignatureNames(lib, await loadForSigning(lib, pdfBytes));
}
