// Signing and signature verification, pure: the libraries come in as arguments.
export {
  createPkcs7Signature,
  generateSelfSignedCertificate,
  generateSigningKeyPair,
  keyMatchesCertificate,
  serialNumberBytes,
} from "./credentials";
export { addedAfter, describeAddedAfter } from "./appended";
export { berToDer, trimDerPadding } from "./der";
export { formatPdfDate, literalTextBody } from "./pdf-strings";
export { addIncrementalSignaturePlaceholder, lastCrossReferenceOffset } from "./incremental";
export {
  addSignaturePlaceholder,
  DEFAULT_REASON,
  earlierSignatureNames,
  fixByteRange,
  insertSignature,
  PdfSigningError,
  SIGNATURE_LENGTH,
} from "./placeholder";
export { signaturesHeldBy, signPdfBytes } from "./sign-pdf";
export { verifyPdfSignatures } from "./verify";
