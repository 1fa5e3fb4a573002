// Generated pages for the vector-reuse and rasterisation tests: a page per
// spec, its one stream Flate-compressed as a producer would write it, with
// forms, a widget and page entries as the case needs. The drawing text
// comes from the fixture folder's generator.

import { deflateSync } from "node:zlib";
import { PDFDocument, PDFName, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { latin1StringToBytes } from "../../../src/zez-aduz/syntax/latin1";

const LETTER: [number, number] = [612, 792];

export interface PageSpec {
  /** Decoded content text of the page's one stream. */
  content: string;
  /** Extra page dictionary entries (Rotate, CropBox, UserUnit ...). */
  page?: Record<string, unknown>;
  /** Form XObjects by name, each with its content text. */
  forms?: Record<string, string>;
  /** Extra entries of every form's dictionary. */
  formEntries?: Record<string, unknown>;
  /** A widget annotation whose appearance fills this rectangle red. */
  widgetRect?: [number, number, number, number];
  /** Store the stream without Flate. */
  plain?: boolean;
}

/** A document with one page per page description, each stream Flate-compressed, Helvetica as /F1. */
export async function vectorPagesPdf(specs: PageSpec[]): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const font = pdfDoc.embedStandardFont("Helvetica" as never).ref;
  for (const spec of specs) {
    const page = pdfDoc.addPage(LETTER);
    const xObjects: Record<string, PDFRef> = {};
    for (const [name, text] of Object.entries(spec.forms ?? {})) {
      xObjects[name] = context.register(
        context.flateStream(text, {
          Type: "XObject",
          Subtype: "Form",
          BBox: [0, 0, 612, 792],
          Resources: { Font: { F1: font } },
          ...spec.formEntries,
        } as never),
      );
    }
    page.node.set(PDFName.of("Resources"), context.obj({ Font: { F1: font }, XObject: xObjects } as never));
    const bytes = latin1StringToBytes(spec.content);
    const stream = spec.plain
      ? context.stream(bytes)
      : context.stream(deflateSync(bytes), { Filter: "FlateDecode" } as never);
    page.node.set(PDFName.of("Contents"), context.register(stream));
    for (const [key, value] of Object.entries(spec.page ?? {}))
      page.node.set(PDFName.of(key), context.obj(value as never));
    if (spec.widgetRect) {
      const [x1, y1, x2, y2] = spec.widgetRect;
      const appearance = context.register(
        context.stream(`1 0 0 rg 0 0 ${x2 - x1} ${y2 - y1} re f`, {
          Type: "XObject",
          Subtype: "Form",
          BBox: [0, 0, x2 - x1, y2 - y1],
        } as never),
      );
      const widget = context.register(
        context.obj({
          Type: "Annot",
          Subtype: "Widget",
          Rect: spec.widgetRect,
          F: 4,
          AP: { N: appearance },
          P: page.ref,
        } as never),
      );
      page.node.set(PDFName.of("Annots"), context.obj([widget] as never));
    }
  }
  return new Uint8Array(await pdfDoc.save({ useObjectStreams: false }));
}

export {
  filledShape,
  giantDrawing,
  LEGEND,
  repeatedShapes,
} from "../../../../../tests/fixtures/optimize/vector-drawings.mjs";
