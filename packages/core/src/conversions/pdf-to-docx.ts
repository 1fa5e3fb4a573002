// PDF to Word: the document opened with the caller's pdf.js (or one it has
// open already), read into paragraphs and images, and written with the
// caller's docx library. Served to the page as one module.

import { boundedPdfJsOptions } from "../zez-aduz/document/pdfjs-opener";
import { sentenceForPdfJsOpenFailure } from "../zez-aduz/document/pdfjs-open-failure";
import { createDocxFromExtractedData, type DocxNamespace } from "./docx-build";
import {
  extractPdfData,
  type DocxPdfDocument,
  type ExtractedData,
  type ExtractOptions,
  type ImageEncoder,
} from "./docx-extract";
import type { OperatorCodes } from "./operator-walk";

export { FONT_FAMILY_MAP, normalizeFontFamily, parseFontStyle, rgbToHighlight, dropXmlForbidden } from "./docx-fonts";
export { assembleParagraphs, detectLists, mergeAdjacentTextItems, shouldInsertSpace } from "./docx-layout";
export { buildRunsForParagraph, createDocxFromExtractedData, imagePixelSize } from "./docx-build";
export { encodeImageDataAsPng, extractPdfData } from "./docx-extract";

/** The part of pdf.js the conversion uses. */
export interface PdfJsModule {
  OPS: OperatorCodes & { paintImageXObject: number };
  getDocument(options: Record<string, unknown>): {
    promise: Promise<DocxPdfDocument & { destroy(): Promise<void> }>;
    destroy(): Promise<void>;
  };
}

export interface ConvertRequest {
  /** The PDF's bytes (copied before use); or else `pdfDocument`. */
  pdfData?: ArrayBuffer | ArrayLike<number> | null;
  /** A document pdf.js has open already (left open afterwards). */
  pdfDocument?: DocxPdfDocument | null;
  onStatus?: (message: string) => void;
}

export interface ConvertLibraries {
  pdfjs: PdfJsModule;
  docx: DocxNamespace | null | undefined;
  /** Options for pdf.js's getDocument besides the data. */
  documentOptions?: Record<string, unknown>;
  /** PNG encoder for decoded images (a bitmap needs the page's canvas). */
  encodeImage?: ImageEncoder;
  /** The caller's bound on the reading of one page (see ExtractOptions). */
  boundPage?: ExtractOptions["boundPage"];
}

export interface ConvertResult {
  docxBlob: Blob;
  extractedData: ExtractedData;
}

function copyOf(data: ArrayBuffer | ArrayLike<number>): Uint8Array {
  if (data instanceof ArrayBuffer) return new Uint8Array(data.slice(0));
  return Uint8Array.from(data as ArrayLike<number>);
}

/** The Word document of a PDF, with what was read of it. */
export async function convertPdfDataToDocx(
  request: ConvertRequest,
  libraries: ConvertLibraries,
): Promise<ConvertResult> {
  const { pdfjs, docx } = libraries;
  if (!docx) throw new Error("DOCX library not loaded.");
  const options: ExtractOptions = {
    ops: pdfjs.OPS,
    encodeImage: libraries.encodeImage,
    onStatus: request.onStatus,
    boundPage: libraries.boundPage,
  };
  let extractedData: ExtractedData;
  if (request.pdfDocument) {
    extractedData = await extractPdfData(request.pdfDocument, options);
  } else {
    if (!request.pdfData) throw new Error("No PDF data to convert.");
    const task = pdfjs.getDocument({
      ...boundedPdfJsOptions(libraries.documentOptions ?? {}),
      data: copyOf(request.pdfData),
    });
    let pdf: (DocxPdfDocument & { destroy(): Promise<void> }) | null = null;
    try {
      try {
        pdf = await task.promise;
      } catch (error) {
        throw sentenceForPdfJsOpenFailure(error);
      }
      extractedData = await extractPdfData(pdf, options);
    } finally {
      if (pdf) await pdf.destroy().catch(() => {});
      else await task.destroy().catch(() => {});
    }
  }
  return { docxBlob: await createDocxFromExtractedData(extractedData, docx), extractedData };
}
