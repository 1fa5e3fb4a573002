// The content engine's foundation, shared by the text-rewrite, redaction
// and optimizer engines. Its folders are layers, lowest first, and a module
// imports only its own folder and lower ones: contracts (records, errors),
// syntax (tokenizer, Latin-1 and number helpers), operations (operation
// parser, string tokens, canonical writer), streams (the PDF library,
// filters, predictors), document (load, save, prune, resources, the pdf.js
// opener), fonts, text, and the drivers rewrite, redaction and optimize,
// which never import each other. Files at this top level are bundle entries.

export { latin1BytesToString, latin1StringToBytes } from "./syntax/latin1";
export { type ContentStreamToken, type ContentStreamTokenKind, tokenizeContentStream } from "./syntax/tokenizer";
export {
  CONTENT_STREAM_OPERATORS, type ContentStreamOperation, parseContentStreamOperations, parseContentStreamTokens,
  TEXT_SHOWING_OPERATORS,
} from "./operations/operations";
export {
  decodePdfContentStringToken, decodePdfContentStringTokenBytes, extractTextShownByOperation,
} from "./operations/string-tokens";
export { formatPdfNumber } from "./syntax/numbers";
export {
  canonicalizePdfContentStream, roundPdfContentNumericOperators, serializeCanonicalPdfNumberToken,
} from "./operations/canonical-writer";
export {
  decodePdfName, decodePdfStreamBytes, extractPdfStreamFilterNames, getPdfStreamEncodedBytes,
} from "./streams/stream-filters";
export {
  hasXfaPacket, loadPdfDocument, type PdfNextSaveOptions, resolveInheritedResources, savePdfNextDocument,
} from "./document/pdf-document";
export { pruneUnreachablePdfObjects } from "./document/prune";
export { removeUnusedXObjectName } from "./document/xobject-names";
export {
  createPdfJsDocumentOpener, loadBrowserPdfJsModule, openPdfJsDocument, type PdfJsDocumentOpener,
  type PdfJsModule,
} from "./document/pdfjs-opener";
