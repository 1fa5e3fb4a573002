// Small text PDFs for the text-collection tests, built with the PDF library
// from raw content streams (Helvetica, WinAnsi, so every byte reads as
// its Latin-1 character), and the pdf.js opener for Node.

import { fileURLToPath } from "node:url";
import { createPdfJsDocumentOpener, type PdfJsDocumentOpener, type PdfJsModule } from "../../../src/zez-aduz/document/pdfjs-opener";
import { PDFDocument, PDFName, type PDFDict, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { runTool, withTempPdf } from "../support";

const STANDARD_FONTS = fileURLToPath(new URL("../../../../../node_modules/pdfjs-dist/standard_fonts/", import.meta.url));

const nodeOpener = createPdfJsDocumentOpener(
  async () => (await import("pdfjs-dist/legacy/build/pdf.mjs")) as unknown as PdfJsModule);

/** The engines' opener under Node: pdf.js's legacy build with its standard fonts. */
export const openInNode: PdfJsDocumentOpener = (data, options = {}) =>
  nodeOpener(data, { standardFontDataUrl: STANDARD_FONTS, verbosity: 0, ...options });

export interface FixtureForm {
  content: string;
  /** Names of other forms this form may draw (its own /XObject resources). */
  draws?: string[];
  /** The form's own /Filter, stored with unencoded content (for filter-chain warnings). */
  rawStream?: { bytes: Uint8Array; filter: string[] };
}

export interface FixturePage {
  /** One content stream, or several (a /Contents array). */
  contents: string | string[];
  /** Resources sit on the parent Pages node instead of the page. */
  inheritResources?: boolean;
}

/**
 * A document of Letter pages whose content streams are the given sources;
 * every page's resources hold Helvetica as /F1 and every form as an
 * XObject under its name. Saved without object streams and answered as bytes.
 */
export async function buildTextPdf(pages: FixturePage[], forms: Record<string, FixtureForm> = {}):
  Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const context = pdfDoc.context;
  const font = context.register(context.obj({
    Type: "Font", Subtype: "Type1", BaseFont: "Helvetica", Encoding: "WinAnsiEncoding",
  }));
  const formRefs: Record<string, PDFRef> = {};
  for (const name of Object.keys(forms)) formRefs[name] = context.nextRef();
  const xObjects = (names: string[]): PDFDict => {
    const dict = context.obj({}) as PDFDict;
    for (const name of names) dict.set(PDFName.of(name), formRefs[name]);
    return dict;
  };
  for (const [name, form] of Object.entries(forms)) {
    const dict = {
      Type: "XObject", Subtype: "Form", BBox: [0, 0, 612, 792],
      Resources: { Font: { F1: font }, XObject: xObjects(form.draws ?? []) },
    };
    const stream = form.rawStream
      ? context.stream(form.rawStream.bytes, { ...dict, Filter: form.rawStream.filter })
      : context.flateStream(form.content, dict);
    context.assign(formRefs[name], stream);
  }
  const resources = () => context.obj({ Font: { F1: font }, XObject: xObjects(Object.keys(forms)) });
  for (const spec of pages) {
    const page = pdfDoc.addPage([612, 792]);
    const sources = Array.isArray(spec.contents) ? spec.contents : [spec.contents];
    const refs = sources.map((source) => context.register(context.flateStream(source)));
    page.node.set(PDFName.of("Contents"), Array.isArray(spec.contents) ? context.obj(refs) : refs[0]);
    if (spec.inheritResources) {
      page.node.delete(PDFName.of("Resources"));
      pdfDoc.catalog.Pages().set(PDFName.of("Resources"), resources());
    } else {
      page.node.set(PDFName.of("Resources"), resources());
    }
  }
  return pdfDoc.save({ useObjectStreams: false });
}

/** A line of text at (x, y) in 12-point Helvetica, as one literal Tj. */
export function textLine(x: number, y: number, text: string, size = 12): string {
  return `BT /F1 ${size} Tf ${x} ${y} Td (${text}) Tj ET\n`;
}

/** `pdftotext -raw` of one page, whitespace runs collapsed to one space. */
export function pdftotextPage(bytes: Uint8Array, page: number): string {
  const text = withTempPdf(bytes, (path) => runTool("pdftotext",
    ["-raw", "-f", String(page), "-l", String(page), "-enc", "UTF-8", path, "-"]));
  return Buffer.from(text, "latin1").toString("utf8").replace(/\s+/gu, " ").trim();
}

export async function loadFixture(bytes: Uint8Array): Promise<PDFDocument> {
  return PDFDocument.load(bytes);
}
