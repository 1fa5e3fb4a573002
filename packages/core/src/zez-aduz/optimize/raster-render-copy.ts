// The document rasterisation renders: a copy of one page, its annotations
// left out (a viewer draws them over the raster, so they must not be baked
// into it), with one content stream holding only the run.

import { PdfEngineError } from "../contracts/engine-error";
import { latin1StringToBytes } from "../syntax/latin1";
import { deflateAtLevel } from "../streams/flate-encoder";
import {
  PDFDict,
  PDFDocument,
  PDFName,
  PDFObjectCopier,
  PDFPage,
  PDFRawStream,
  type PDFDocument as PdfDocument,
  type PDFPageLeaf,
} from "../streams/pdf-library";

// The PDF library's default Flate level.
const DEFAULT_FLATE_LEVEL = 6;
const DROPPED_PAGE_KEYS = ["Annots", "Contents"];

/** "Unable to copy page <n> for segment rasterization." */
export function pageCopyFailure(pageNumber: number): PdfEngineError {
  return new PdfEngineError(`Unable to copy page ${pageNumber} for segment rasterization.`, { pageNumber });
}

/**
 * The bytes of a one-page document: page `pageIndex` of `pdfDoc` with its
 * resources and boxes (inherited ones included), no /Annots, and `content`
 * as its only content stream; saved without object streams. Fails with
 * the copy sentence when the page cannot be copied.
 */
export async function buildRenderCopy(pdfDoc: PdfDocument, pageIndex: number, content: string): Promise<Uint8Array> {
  const copy = await PDFDocument.create({ updateMetadata: false });
  try {
    const source = pdfDoc.getPage(pageIndex).node;
    const leaf = source.clone() as PDFPageLeaf;
    for (const key of DROPPED_PAGE_KEYS) leaf.delete(PDFName.of(key));
    const copier = PDFObjectCopier.for(pdfDoc.context, copy.context);
    const copied = copier.copy(leaf);
    const dict = PDFDict.withContext(copy.context);
    dict.set(PDFName.of("Filter"), PDFName.of("FlateDecode"));
    const stream = PDFRawStream.of(dict, deflateAtLevel(latin1StringToBytes(content), DEFAULT_FLATE_LEVEL));
    copied.set(PDFName.of("Contents"), copy.context.register(stream));
    const ref = copy.context.register(copied);
    copy.addPage(PDFPage.of(copied, ref, copy));
  } catch {
    throw pageCopyFailure(pageIndex + 1);
  }
  return new Uint8Array(await copy.save({ useObjectStreams: false }));
}
