// The content engine's foundation, shared by the text-rewrite, redaction
// and optimizer engines: tokenizer and parser, string and number helpers,
// the canonical writer, stream filters, document load, save and prune, and
// the pdf.js opener.

export { latin1BytesToString, latin1StringToBytes } from "./latin1";
export { type ContentStreamToken, type ContentStreamTokenKind, tokenizeContentStream } from "./tokenizer";
export {
  CONTENT_STREAM_OPERATORS, type ContentStreamOperation, parseContentStreamOperations, parseContentStreamTokens,
  TEXT_SHOWING_OPERATORS,
} from "./operations";
export {
  decodePdfContentStringToken, decodePdfContentStringTokenBytes, extractTextShownByOperation,
} from "./string-tokens";
export { formatPdfNumber } from "./numbers";
export {
  canonicalizePdfContentStream, roundPdfContentNumericOperators, serializeCanonicalPdfNumberToken,
} from "./canonical-writer";
export {
  decodePdfName, decodePdfStreamBytes, extractPdfStreamFilterNames, getPdfStreamEncodedBytes,
} from "./stream-filters";
export {
  hasXfaPacket, loadPdfDocument, type PdfNextSaveOptions, resolveInheritedResources, savePdfNextDocument,
} from "./pdf-document";
export { pruneUnreachablePdfObjects } from "./prune";
export { removeUnusedXObjectName } from "./xobject-names";
export {
  createPdfJsDocumentOpener, loadBrowserPdfJsModule, openPdfJsDocument, type PdfJsDocumentOpener,
  type PdfJsModule,
} from "./pdfjs-opener";
