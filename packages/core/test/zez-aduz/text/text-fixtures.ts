// Small text PDFs for the text-collection tests, built with the PDF library
// from raw content streams (Helvetica, WinAnsi, so every byte reads as
// its Latin-1 character), and the pdf.js opener for Node.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import fontkit from "@pdf-lib/fontkit";
import {
  createPdfJsDocumentOpener,
  type PdfJsDocumentOpener,
  type PdfJsModule,
} from "../../../src/zez-aduz/document/pdfjs-opener";
import {
  PDFDocument,
  PDFName,
  type PDFContext,
  type PDFDict,
  type PDFObject,
  type PDFRef,
} from "../../../src/zez-aduz/streams/pdf-library";
import { runTool, withTempPdf } from "../support";

const STANDARD_FONTS = fileURLToPath(
  new URL("../../../../../node_modules/pdfjs-dist/standard_fonts/", import.meta.url),
);

const nodeOpener = createPdfJsDocumentOpener(
  async () => (await import("pdfjs-dist/legacy/build/pdf.mjs")) as unknown as PdfJsModule,
);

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
 * every page's resources hold Helvetica as /F1 (and `extraFonts`) and every form as an
 * XObject under its name. Saved without object streams and answered as bytes.
 */
export async function buildTextPdf(
  pages: FixturePage[],
  forms: Record<string, FixtureForm> = {},
  extraFonts: (context: PDFContext) => Record<string, PDFObject> = () => ({}),
): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const context = pdfDoc.context;
  const font = context.register(
    context.obj({
      Type: "Font",
      Subtype: "Type1",
      BaseFont: "Helvetica",
      Encoding: "WinAnsiEncoding",
    }),
  );
  const fontEntries = { F1: font, ...extraFonts(context) };
  const formRefs: Record<string, PDFRef> = {};
  for (const name of Object.keys(forms)) formRefs[name] = context.nextRef();
  const xObjects = (names: string[]): PDFDict => {
    const dict = context.obj({}) as PDFDict;
    for (const name of names) dict.set(PDFName.of(name), formRefs[name]);
    return dict;
  };
  for (const [name, form] of Object.entries(forms)) {
    const dict = {
      Type: "XObject",
      Subtype: "Form",
      BBox: [0, 0, 612, 792],
      Resources: { Font: fontEntries, XObject: xObjects(form.draws ?? []) },
    };
    const stream = form.rawStream
      ? context.stream(form.rawStream.bytes, { ...dict, Filter: form.rawStream.filter })
      : context.flateStream(form.content, dict);
    context.assign(formRefs[name], stream);
  }
  const resources = () => context.obj({ Font: fontEntries, XObject: xObjects(Object.keys(forms)) });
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
  const text = withTempPdf(bytes, (path) =>
    runTool("pdftotext", ["-raw", "-f", String(page), "-l", String(page), "-enc", "UTF-8", path, "-"]),
  );
  return Buffer.from(text, "latin1").toString("utf8").replace(/\s+/gu, " ").trim();
}

export async function loadFixture(bytes: Uint8Array): Promise<PDFDocument> {
  return PDFDocument.load(bytes);
}

/** A full TrueType font with Latin and Hebrew glyphs (Debian fonts-liberation2). */
export const LIBERATION_SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

/**
 * A one-page document showing each line's text in the whole Liberation Sans,
 * embedded by the PDF library as a Type0 Identity-H font with a ToUnicode
 * map, one Tj per line, the glyphs in the order given (left to right on the
 * page, as a content stream holds right-to-left text: visual order).
 */
export async function identityHLinesPdf(lines: string[]): Promise<Uint8Array> {
  const fontBytes = new Uint8Array(readFileSync(LIBERATION_SANS));
  const program = fontkit.create(Buffer.from(fontBytes)) as unknown as {
    glyphForCodePoint(codePoint: number): { id: number };
  };
  const pdfDoc = await PDFDocument.create();
  pdfDoc.registerFontkit(fontkit);
  const font = await pdfDoc.embedFont(fontBytes, { subset: false });
  const page = pdfDoc.addPage([400, 300]);
  // Drawing every character once puts all of them into the ToUnicode map.
  page.drawText(Array.from(new Set(lines.join(""))).join(""), { x: 20, y: 20, size: 1, font });
  const fonts = page.node.Resources()?.lookup(PDFName.of("Font")) as PDFDict;
  const fontKey = fonts
    .keys()
    .find((key) => fonts.get(key) === font.ref)
    ?.decodeText();
  const shows = lines.map((line, index) => {
    const glyphs = Array.from(line)
      .map((character) =>
        program
          .glyphForCodePoint(character.codePointAt(0) ?? 0)
          .id.toString(16)
          .padStart(4, "0"),
      )
      .join("");
    return `BT /${fontKey} 20 Tf 20 ${250 - 30 * index} Td <${glyphs}> Tj ET`;
  });
  page.node.set(PDFName.of("Contents"), pdfDoc.context.register(pdfDoc.context.flateStream(shows.join("\n"))));
  return pdfDoc.save({ useObjectStreams: false });
}
