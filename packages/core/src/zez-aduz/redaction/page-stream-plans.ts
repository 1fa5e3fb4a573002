// The content streams of a page with boxes, decoded and parsed once, as
// the plans its text removal is recorded in.

import { PdfEngineError } from "../contracts/engine-error";
import { locationOfError } from "../contracts/reasons";
import { ParsedContentStream } from "../operations/operation-list";
import { PDFArray, PDFName, PDFRef, PDFStream, type PDFDict, type PDFDocument } from "../streams/pdf-library";
import { decodePdfStreamBytes, extractPdfStreamFilterNames } from "../streams/stream-filters";
import { type ContentStreamEntry, ParsedStreamPlan, type StreamPlan } from "../text/page-text-operations";

/** A stream plan of the redaction engine: replacements and removals by operation index. */
export interface RedactionStreamPlan extends StreamPlan {
  operationIndexesToRemove: Set<number>;
}

export interface PageStreamPlans {
  streamPlans: RedactionStreamPlan[];
  warnings: string[];
}

/** A page as the PDF library gives it. */
export interface PdfPageLike {
  node: PDFDict;
  doc: PDFDocument;
}

const CONTENTS = PDFName.of("Contents");
// The only stream entries a rewritten page stream can carry over unchanged.
const SUPPORTED_STREAM_KEYS: ReadonlySet<string> = new Set(["Filter", "Length"]);

/** Streams already decoded and parsed, so a form drawn many times is read once. */
export type ParsedStreamCache = WeakMap<PDFStream, ParsedContentStream>;

class ParsedRedactionStreamPlan extends ParsedStreamPlan implements RedactionStreamPlan {
  readonly operationIndexesToRemove = new Set<number>();
}

/**
 * A new plan of a stream, decoded through the bounded decoder (or taken
 * from `cache`), with nothing recorded yet. Fails with the decoder's error.
 */
export function createRedactionStreamPlan(entry: ContentStreamEntry, cache?: ParsedStreamCache): RedactionStreamPlan {
  let parsed = cache?.get(entry.stream);
  if (!parsed) {
    parsed = ParsedContentStream.of(decodePdfStreamBytes(entry.stream));
    cache?.set(entry.stream, parsed);
  }
  return new ParsedRedactionStreamPlan(entry, parsed);
}

function contentEntries(page: PdfPageLike): ContentStreamEntry[] {
  const raw = page.node.get(CONTENTS);
  const contents = raw instanceof PDFRef ? page.doc.context.lookup(raw) : raw;
  if (contents instanceof PDFStream) {
    return [
      {
        streamIndex: 0,
        stream: contents,
        ...(raw instanceof PDFRef ? { ref: raw } : {}),
        container: { kind: "direct", page: page.node },
      },
    ];
  }
  if (!(contents instanceof PDFArray)) return [];
  return contents.asArray().map((element, index) => {
    const stream = element instanceof PDFRef ? page.doc.context.lookup(element) : element;
    if (!(stream instanceof PDFStream)) {
      throw new PdfEngineError(`Content stream ${index + 1} of the page is not a stream.`, {
        ...(element instanceof PDFRef ? { objectRef: element.toString() } : {}),
      });
    }
    return {
      streamIndex: index,
      stream,
      ...(element instanceof PDFRef ? { ref: element } : {}),
      container: { kind: "array", array: contents, index },
    };
  });
}

/**
 * The plans of a page's content streams in /Contents order, with a warning
 * for each stream under more than one filter. Fails with the sentence that
 * refuses the page: a stream dictionary with keys other than /Filter and
 * /Length, an element of /Contents that is not a stream, or the decoder's
 * message for a stream that cannot be decoded (its size is bounded).
 */
export function buildPageStreamPlans(page: PdfPageLike): PageStreamPlans {
  const pageNumber = page.doc.getPages().findIndex((candidate) => candidate.node === page.node) + 1;
  const warnings: string[] = [];
  const streamPlans = contentEntries(page).map((entry, position) => {
    const unsupported = entry.stream.dict
      .keys()
      .map((key) => key.decodeText())
      .filter((key) => !SUPPORTED_STREAM_KEYS.has(key));
    const location = { pageNumber, ...(entry.ref ? { objectRef: entry.ref.toString() } : {}) };
    if (unsupported.length > 0) {
      throw new PdfEngineError(
        `Content stream dictionary keys ${unsupported.map((key) => `/${key}`).join(", ")}` +
          " are not supported by zez-aduz rectangle redaction yet.",
        location,
      );
    }
    const filters = extractPdfStreamFilterNames(entry.stream);
    if (filters.length > 1) {
      warnings.push(
        `Page ${pageNumber} stream ${position + 1} uses filter chain ${filters.join(" > ")}; ` +
          "zez-aduz redaction will rewrite it as FlateDecode.",
      );
    }
    try {
      return createRedactionStreamPlan(entry);
    } catch (error) {
      // The decoder's sentence, located at the stream it could not read.
      if (error instanceof Error) throw new PdfEngineError(error.message, locationOfError(error, location));
      throw error;
    }
  });
  return { streamPlans, warnings };
}
