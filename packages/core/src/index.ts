// Entry of the page's core modules; the engines and helpers are added here as they land.

// The page's search counts occurrences with the engines' own rule.
export {
  appendSourceTextItems,
  buildPageTextFromSourceItems,
  countTextOccurrences,
  findTextOccurrences,
  needsSyntheticSpace,
  type RendererTextContent,
  type SourceTextItem,
  type TextRange,
  type TextSearchQuery,
} from "./zez-aduz/text/page-text";

// Signing and signature verification (the page passes pdf-lib, PKI.js, asn1js and WebCrypto).
export {
  createPkcs7Signature,
  formatPdfDate,
  generateSelfSignedCertificate,
  generateSigningKeyPair,
  keyMatchesCertificate,
  describeAddedAfter,
  PdfSigningError,
  signaturesHeldBy,
  signPdfBytes,
  trimDerPadding,
  verifyPdfSignatures,
} from "./signing/index";

// Decryption of protected documents as they are opened, and the password
// entries of revision 6 that the export's protection writes.
export { isEncryptedPdf, openEncryptedPdf, PdfDecryptionError, revision6Entries } from "./encryption/index";

// Damaged page and field trees are repaired after every load, by the page's copy of the PDF library too.
export { pageTreeLibraryOf, repairLoadedDocument } from "./zez-aduz/document/page-tree";
