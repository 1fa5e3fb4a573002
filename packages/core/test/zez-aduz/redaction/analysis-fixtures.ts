// Pages for the content-analysis tests: Helvetica as /F1, a Type0 font
// with a CMap encoding (no metrics) as /F2, an image /Im1 and forms, with
// their stream plans and analysis.

import { collectTextShowOperations } from "../../../src/zez-aduz/redaction/content-analysis";
import { buildPageStreamPlans } from "../../../src/zez-aduz/redaction/page-stream-plans";
import { PDFDict, PDFDocument, PDFName, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";

export interface FormSpec {
  content: string;
  /** Forms this form's own resources name. */
  draws?: string[];
  matrix?: number[];
}

/**
 * A page (saved and loaded again) whose content is `content`, with
 * Helvetica as /F1, a Type0 font with a CMap encoding as /F2, an image /Im1
 * and the given forms in its resources.
 */
export async function analysedPage(content: string | string[], forms: Record<string, FormSpec> = {}) {
  const source = await PDFDocument.create();
  const { context } = source;
  const fonts = {
    F1: context.register(
      context.obj({ Type: "Font", Subtype: "Type1", BaseFont: "Helvetica", Encoding: "WinAnsiEncoding" }),
    ),
    F2: context.register(
      context.obj({
        Type: "Font",
        Subtype: "Type0",
        BaseFont: "X",
        Encoding: "UniJIS-UCS2-H",
        DescendantFonts: [{ Type: "Font", Subtype: "CIDFontType0", W: [] }],
      }),
    ),
    // A Type3 font without /Widths whose glyph space is ten times the usual: no metrics, a ten-fold em.
    F3: context.register(
      context.obj({
        Type: "Font",
        Subtype: "Type3",
        FontMatrix: [0.01, 0, 0, 0.01, 0, 0],
        FontBBox: [0, 0, 100, 100],
        CharProcs: {},
        Encoding: { Type: "Encoding", Differences: [97, "a", "b"] },
      }),
    ),
  };
  const image = context.register(
    context.stream(new Uint8Array(3), {
      Type: "XObject",
      Subtype: "Image",
      Width: 1,
      Height: 1,
      ColorSpace: "DeviceRGB",
      BitsPerComponent: 8,
    }),
  );
  const refs: Record<string, PDFRef> = {};
  for (const name of Object.keys(forms)) refs[name] = context.nextRef();
  const xObjects = (names: string[]) => {
    const dict = context.obj({ Im1: image }) as PDFDict;
    for (const name of names) dict.set(PDFName.of(name), refs[name]);
    return dict;
  };
  for (const [name, form] of Object.entries(forms)) {
    context.assign(
      refs[name],
      context.flateStream(form.content, {
        Type: "XObject",
        Subtype: "Form",
        BBox: [0, 0, 500, 500],
        ...(form.matrix ? { Matrix: form.matrix } : {}),
        Resources: { Font: fonts, XObject: xObjects(form.draws ?? []) },
      }),
    );
  }
  const page = source.addPage([500, 500]);
  const sources = Array.isArray(content) ? content : [content];
  const streams = sources.map((text) => context.register(context.flateStream(text)));
  page.node.set(PDFName.of("Contents"), Array.isArray(content) ? context.obj(streams) : streams[0]);
  page.node.set(PDFName.of("Resources"), context.obj({ Font: fonts, XObject: xObjects(Object.keys(forms)) }));
  const pdfDoc = await PDFDocument.load(await source.save({ useObjectStreams: false }));
  const loaded = pdfDoc.getPage(0);
  const { streamPlans, warnings } = buildPageStreamPlans(loaded);
  const analysis = collectTextShowOperations(streamPlans, loaded.node.lookup(PDFName.of("Resources"), PDFDict), {
    pdfDoc,
  });
  return { streamPlans, warnings, analysis };
}

export const rect = (left: number, bottom: number, right: number, top: number) => ({ left, bottom, right, top });
