// The content engine's foundation, shared by the text-rewrite, redaction
// and optimizer engines. Its folders are layers, lowest first, and a module
// imports only its own folder and lower ones: contracts (records, errors),
// syntax (tokenizer, Latin-1 and number helpers), operations (operation
// parser, string tokens, canonical writer), streams (the PDF library,
// filters, predictors), document (load, save, prune, resources, the pdf.js
// opener), fonts, text, edit (show-operation rewrites, measurement, line
// shifts), and the drivers rewrite, redaction and optimize,
// which never import each other. Files at this top level are bundle entries.

export {
  describeEngineFailure,
  PdfEngineError,
  type PdfEngineErrorLocation,
  UNNAMED_FAILURE_MESSAGE,
} from "./contracts/engine-error";
export {
  createPdfNextEngineResult,
  type PdfNextEngineId,
  type PdfNextEngineResult,
  RECT_REDACT_ENGINE,
  STRUCTURAL_OPTIMIZE_ENGINE,
  TEXT_REWRITE_ENGINE,
} from "./contracts/engine-result";
export {
  buildCompressionEngineReport,
  buildRedactionEngineReport,
  buildTextRewriteEngineReport,
  type CompressionReportFacts,
  type EngineCallOutcome,
  type EngineCallTiming,
  type PdfEngineOperation,
  type PdfEngineReport,
  type PdfEngineReportSource,
  type RedactionReportFacts,
  type TextRewriteReportFacts,
} from "./contracts/engine-report";
export {
  type PlannedSupport,
  REASON_SEPARATOR,
  reasonFromEngineError,
  refuseWithAllReasons,
  refuseWithFirstReason,
} from "./contracts/reasons";
export {
  answerEngineRequest,
  COMPRESSION_WORKER_SHAPE,
  createPdfBlobUrl,
  type EngineRequestOptions,
  type EngineWorkerShape,
  redactionWorkerShape,
  TEXT_REWRITE_SUCCESS_STATUS,
  TEXT_REWRITE_WORKER_SHAPE,
  type WorkerAnswer,
  type WorkerPostMessage,
} from "./contracts/worker-entry";
export { latin1BytesToString, latin1StringToBytes } from "./syntax/latin1";
export {
  type ContentStreamToken,
  type ContentStreamTokenKind,
  ContentStreamTokenStore,
  tokenizeContentStream,
  tokenizeContentStreamToStore,
} from "./syntax/tokenizer";
export { ContentStreamOperationList, parseContentStreamOperationList } from "./operations/operation-list";
export {
  CONTENT_STREAM_OPERATORS,
  type ContentStreamOperation,
  parseContentStreamOperations,
  parseContentStreamTokens,
  TEXT_SHOWING_OPERATORS,
} from "./operations/operations";
export {
  decodePdfContentStringToken,
  decodePdfContentStringTokenBytes,
  extractTextShownByOperation,
} from "./operations/string-tokens";
export { formatPdfNumber } from "./syntax/numbers";
export {
  canonicalizePdfContentStream,
  roundPdfContentNumericOperators,
  serializeCanonicalPdfNumberToken,
} from "./operations/canonical-writer";
export {
  decodePdfName,
  decodePdfStreamBytes,
  extractPdfStreamFilterNames,
  getPdfStreamEncodedBytes,
  type StreamDecodeOptions,
} from "./streams/stream-filters";
export { effectiveDecodeLimit, MAX_DECODED_STREAM_BYTES, StreamDecodeLimitError } from "./streams/bounded-decode";
export {
  hasXfaPacket,
  loadPdfDocument,
  type PdfNextSaveOptions,
  resolveInheritedResources,
  savePdfNextDocument,
} from "./document/pdf-document";
export { pruneUnreachablePdfObjects } from "./document/prune";
export { removeUnusedXObjectName } from "./document/xobject-names";
export {
  createPdfJsDocumentOpener,
  loadBrowserPdfJsModule,
  openPdfJsDocument,
  type PdfJsDocumentOpener,
  type PdfJsModule,
} from "./document/pdfjs-opener";
export {
  analyzeTextLineContinuity,
  appendSourceTextItems,
  buildPageTextFromSourceItems,
  countTextOccurrences,
  findTextOccurrences,
  needsSyntheticSpace,
  pageContainsAnyRequestedMatch,
  type RendererTextContent,
  type SourceTextItem,
  SYNTHETIC_SPACE_GAP_FACTOR,
  type TextLineSpan,
  type TextRange,
  type TextRewriteMatch,
  type TextSearchQuery,
} from "./text/page-text";
export { collectSourceTextItems } from "./text/source-text-items";
export {
  applyTextCollectionSpacingOperation,
  applyTextCollectionStateStackOperation,
  createTextCollectionState,
  forkTextCollectionState,
  type TextCollectionState,
  type TextCollectionValues,
} from "./text/text-collection-state";
export {
  collectPageTextOperations,
  type ContentStreamEntry,
  createTextCollectionCache,
  MAX_FORM_XOBJECT_DEPTH,
  MAX_PAGE_TEXT_OPERATIONS,
  type PageTextOperations,
  type ShowOperationRecord,
  type StreamPlan,
  type TextCollectionCache,
} from "./text/page-text-operations";
export {
  ALIGNMENT_RESYNC_MIN_ANCHOR_LENGTH,
  ALIGNMENT_RESYNC_WINDOW,
  alignTextShowOperationsToItems,
  MAX_ALIGNMENT_WORK,
} from "./text/text-alignment";
export {
  alignPageText,
  type AlignedTextGroup,
  explainUnsafeResyncedAlignment,
  type PageAlignment,
  resolveTextSpanGeometry,
  verifyPageOccurrenceCounts,
} from "./text/page-alignment";
export {
  type AlignedOccurrence,
  collectAlignedOccurrences,
  explainUnlocatedOccurrences,
} from "./text/aligned-occurrences";
export {
  codeTakesWordSpacing,
  type FontTextCodec,
  type FontTextSegment,
  isPredominantlyRightToLeft,
  reverseRightToLeftOrder,
} from "./fonts/font-text-codec";
export {
  createFontTextCodecCache,
  extractTextShownByOperationWithFontCodec,
  type FontTextCodecCache,
  getFontResourceNameFromTf,
  resolveFontTextCodec,
} from "./fonts/font-codec-resolver";
export { buildToUnicodeFontCodec } from "./fonts/to-unicode-codec";
export { buildSimpleFontEncodingCodec } from "./fonts/simple-font-codec";
export { SIMPLE_FONT_SUBTYPES } from "./fonts/font-entries";
export { SIMPLE_GLYPH_NAME_TO_UNICODE } from "./fonts/glyph-names";
export { buildToUnicodeCMapSource, type ParsedToUnicodeCMap, parseToUnicodeCMap } from "./fonts/to-unicode-cmap";
export { buildCidWidthArray, parseCidWidthMap, updateCidSet } from "./fonts/cid-widths";
export {
  encodeLatin1Replacement,
  encodeReplacementText,
  type StringOperandKind,
  writePdfHexString,
  writePdfLiteralString,
  writePdfStringOperand,
} from "./edit/string-writers";
export {
  isRewriteableTextShowingOperator,
  readShownElements,
  segmentStringBytes,
  type ShownElement,
} from "./edit/show-elements";
export {
  rewriteShowOperationEdits,
  rewriteTextShowingOperation,
  type ShowOperationEdit,
  type ShowOperationSpacing,
} from "./edit/show-rewrite";
export {
  rewriteTextShowingOperationUsingOriginalBytes,
  rewriteTextShowingOperationUsingOriginalBytesWithSpacingGaps,
  type SpacingGapState,
} from "./edit/keep-bytes-rewrite";
export { repartitionTextAcrossOperations, repartitionTextByLengths } from "./edit/repartition";
export {
  approximateGroupCoverageWidth,
  buildMeasurementProfile,
  clearMeasuredWidthCache,
  DEFAULT_MEASUREMENT_PROFILE,
  type MeasureContextProvider,
  measureReplacementWidth,
  type TextMeasureContext,
} from "./edit/measure";
export { type MeasurementProfile } from "./text/page-alignment";
export {
  partitionReplacementAcrossGroups,
  type ReplacementSpan,
  type TextMutation,
} from "./edit/replacement-partition";
export {
  groupSharesLineWithPrevious,
  mutationsOverlap,
  planOccurrenceMutations,
  recordCarryOverDeltas,
} from "./edit/occurrence-plan";
export {
  applyPositionAdjustments,
  findAdjustablePositionOperation,
  groupInheritsTextAdvanceFromPreviousGroup,
  type PositionAdjustment,
  TEXT_POSITION_INHERITANCE_BLOCKERS,
} from "./edit/position-adjustments";
export { type LinearTransform, streamStartTransforms, type TransformState } from "./edit/transforms";
export { distributeGroupMutations, type ShowOperationEdits } from "./edit/group-edits";
export { rewriteAlignedPageText } from "./edit/page-rewrite";
export {
  buildReplacementFlateStream,
  OVERLAPPING_REPLACEMENT_MESSAGE,
  rewriteContentStream,
  type SourceReplacement,
  spliceContentSource,
  STREAM_ENCODING_KEYS,
} from "./edit/content-stream-splice";
export {
  MARKED_CONTENT_TEXT_KEYS,
  MarkedContentNesting,
  type MarkedContentPosition,
  type MarkedContentPropertiesEdit,
  type MarkedContentStream,
  type MarkedContentTextRemoval,
  planMarkedContentTextRemoval,
  stripMarkedContentTextProperties,
} from "./edit/marked-content";
export {
  IDENTITY_MATRIX,
  type Matrix,
  multiplyMatrices,
  type Point,
  type Quad,
  transformPoint,
  translationMatrix,
} from "./redaction/matrix";
export {
  clipPolygonToRect,
  isGlyphRedacted,
  type PdfRect,
  polygonArea,
  quadBounds,
  quadCoverage,
  quadIntersectsRects,
} from "./redaction/coverage";
export { STANDARD_FONT_ALIASES } from "./redaction/standard-font-metrics";
export { type FontMetrics, resolveFontMetrics } from "./redaction/font-metrics";
export {
  applyGeometryOperator,
  createGeometryState,
  type FontMetricsResolver,
  type GeometryGraphicsState,
  type GeometryState,
} from "./redaction/geometry-state";
export {
  estimateShowExtent,
  type GlyphBox,
  type GlyphTextDecoder,
  layoutShowOperation,
} from "./redaction/glyph-layout";
export { buildMaskedShowOperationSource } from "./redaction/masked-show-operation";
export {
  buildPageStreamPlans,
  createRedactionStreamPlan,
  type PageStreamPlans,
  type ParsedStreamCache,
  type PdfPageLike,
  type RedactionStreamPlan,
} from "./redaction/page-stream-plans";
export {
  collectTextShowOperations,
  type ContentAnalysis,
  type ContentAnalysisContext,
  type ImageDrawRecord,
  type InlineImageRecord,
  type RedactionShowOperation,
} from "./redaction/content-analysis";
export { planGlyphGeometryRedaction } from "./redaction/glyph-plan";
export { findIntersectingAnnotationIndexes, readAnnotationRect, rectsOverlap } from "./redaction/annotation-plan";
export {
  buildRectRedactionSupportPlan,
  mergeRedactionsByPage,
  type RectRedaction,
  type RectRedactionSupportPlan,
  type RedactionBox,
  type RedactionPagePlan,
} from "./redaction/support-plan";
export { explainPaintedTextGroup, type PaintedGroupCache } from "./redaction/painted-groups";
export {
  type AlternateDeviceSpace,
  buildSeparationRgbLookup,
  clampUnitInterval,
  convertCmykComponentsToRgb,
  convertCmykToRgbBytes,
  expandIndexedSamples,
  expandSeparationSamples,
  type ImageDecodeTransform,
  invertSampleBytes,
  resolveImageDecodeTransform,
  type SeparationTintTransform,
} from "./images/colour-conversion";
export {
  getImageColorSpaceInfo,
  type ImageColorSpaceInfo,
  imageColorSpaceLabel,
  type ImageOutputColorSpace,
  type ImageSourceColorSpace,
} from "./images/colour-space";
export { decodeJpegToRgb, imageSizeIsDecodable, type JpegRgbSamples, MAX_IMAGE_PIXELS } from "./images/jpeg-samples";
export {
  resolveColorKeyMaskFillValue,
  resolveSupportedImageInfo,
  type SupportedImageInfo,
} from "./redaction/image-support";
export {
  type ImagePixelSelection,
  type ImageRedactionPlan,
  pixelCellMeetsBox,
  resolveImageDrawUse,
  toImagePixelSelection,
} from "./redaction/image-plan";
export { decodeImageBytesForRedaction, decodeSoftMaskBytesForRedaction } from "./redaction/image-samples";
export {
  applyImageRedactionPlan,
  blankImageMaskPixels,
  blankImagePixels,
  blankSoftMaskPixels,
  buildRedactedImageMaskStream,
  buildRedactedImageStream,
  buildRedactedSoftMaskStream,
} from "./redaction/image-rewrite";
export {
  approximateCharacterQuads,
  collectPageTextItems,
  type PageTextItem,
  toPageTextItem,
  toPdfJsTextQuad,
} from "./redaction/text-item-quads";
export {
  buildTextItemRedactionPlan,
  findTextItemStillUnderBoxes,
  findUnreadableTextUnderBoxes,
  type TextItemRedactionPlan,
} from "./redaction/text-item-plan";
export { planAlignedTextItemRedaction } from "./redaction/text-item-redaction";
