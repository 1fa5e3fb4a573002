// Re-deflating page content streams and Form XObject streams in place, each
// at its smallest equivalent encoding, never larger than it is stored.

import { DecodedStreamCache } from "../streams/decoded-stream-cache";
import { extractPdfStreamFilterNames, getPdfStreamEncodedBytes } from "../streams/stream-filters";
import { PDFName, PDFStream, type PDFDocument, type PDFRef } from "../streams/pdf-library";
import {
  type PageContentStreamTarget,
  replacePageContentStreamTarget,
  resolvePageContentStreamTarget,
} from "./content-stream-refs";
import {
  buildOptimizedPageContentStream,
  MIN_FORM_XOBJECT_PRECISION_REDUCTION_PATH_OPERATIONS,
  mayReducePathPrecision,
  WITHOUT_PATH_ROUNDING,
} from "./optimized-content-stream";
import { formContextKeepsScale, pageContextKeepsScale } from "./scale-in-force";

const FORM_XOBJECT_DECIMAL_PLACES = 1;

export interface ContentStreamRecompression {
  replaced: boolean;
  canonicalized: boolean;
  precisionReduced: boolean;
}

function left(): ContentStreamRecompression {
  return { replaced: false, canonicalized: false, precisionReduced: false };
}

/** Only unfiltered and plain Flate streams are rewritten; other encodings are kept as their producer chose them. */
function isRecompressible(stream: PDFStream): boolean {
  if (stream.dict.lookup(PDFName.of("Subtype")) === PDFName.of("Image")) return false;
  const filters = extractPdfStreamFilterNames(stream);
  return filters.length === 0 || (filters.length === 1 && filters[0] === "FlateDecode");
}

/**
 * Re-deflates the page content stream at one target with the default
 * choice (canonical form allowed; at high and max, 2-decimal rounding of
 * large path-heavy streams that nothing in force enlarges: no `cm` of any
 * stream of its pages, no /UserUnit above 1). Image-typed streams and
 * streams with filters other than none or FlateDecode are left. A stream
 * that fails to decode fails the call (the support analysis decoded every
 * page stream before). The stream is decoded through `decodedStreams`.
 */
export function recompressPageContentStream(
  pdfDoc: PDFDocument,
  target: PageContentStreamTarget,
  level: string,
  decodedStreams: DecodedStreamCache = new DecodedStreamCache(),
): ContentStreamRecompression {
  const stream = resolvePageContentStreamTarget(pdfDoc, target);
  if (!stream || !isRecompressible(stream)) return left();
  const decoded = decodedStreams.decode(stream);
  // Only a stream that may be rounded pays for the look at its pages.
  const pageIndexes = target.kind === "reference" ? target.pageIndexes : [target.pageIndex];
  const enlarged =
    mayReducePathPrecision(level, decoded.length) && !pageContextKeepsScale(pdfDoc, pageIndexes, [stream]);
  const tokens = decodedStreams.keptTokens(stream);
  const optimized = buildOptimizedPageContentStream(
    pdfDoc,
    decoded,
    getPdfStreamEncodedBytes(stream).length,
    level,
    stream.dict,
    enlarged ? { ...WITHOUT_PATH_ROUNDING, tokens } : { tokens },
  );
  // Each page stream is rewritten once; what was kept for it is no longer read.
  decodedStreams.release(stream);
  if (!optimized) return left();
  replacePageContentStreamTarget(pdfDoc, target, optimized.stream);
  return { replaced: true, canonicalized: optimized.canonicalized, precisionReduced: optimized.precisionReduced };
}

/**
 * Re-deflates one Form XObject under its own reference; its dictionary
 * (/BBox, /Matrix, /Resources, ...) is kept except Length, Filter and
 * DecodeParms. Rounding, at high and max, needs 10,000 path construction
 * operations and goes to 1 decimal, and never happens under an enlarging
 * /Matrix or `cm`, its own or those of every place that draws it. A form
 * with filters other than none or FlateDecode
 * is left; one whose data fails to decode fails the call with the
 * decoder's error. The form is decoded through `decodedStreams`.
 */
export function recompressFormXObjectStream(
  pdfDoc: PDFDocument,
  ref: PDFRef,
  level: string,
  decodedStreams: DecodedStreamCache = new DecodedStreamCache(),
): ContentStreamRecompression {
  const stream = pdfDoc.context.lookup(ref);
  if (!(stream instanceof PDFStream) || !isRecompressible(stream)) return left();
  const decoded = decodedStreams.decode(stream);
  const enlarged = mayReducePathPrecision(level, decoded.length) && !formContextKeepsScale(pdfDoc, ref);
  const optimized = buildOptimizedPageContentStream(
    pdfDoc,
    decoded,
    getPdfStreamEncodedBytes(stream).length,
    level,
    stream.dict,
    enlarged
      ? WITHOUT_PATH_ROUNDING
      : {
          minimumPathConstructionCount: MIN_FORM_XOBJECT_PRECISION_REDUCTION_PATH_OPERATIONS,
          precisionReductionMaxDecimalPlaces: FORM_XOBJECT_DECIMAL_PLACES,
        },
  );
  if (!optimized) return left();
  pdfDoc.context.assign(ref, optimized.stream);
  return { replaced: true, canonicalized: optimized.canonicalized, precisionReduced: optimized.precisionReduced };
}
