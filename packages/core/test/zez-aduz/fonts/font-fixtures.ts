// Small documents with one font each, built with the PDF library and read
// back from their saved bytes, so that fonts and their streams are stored
// objects like those of any opened file.

import { readFileSync } from "node:fs";
import fontkit from "@pdf-lib/fontkit";
import { loadPdfDocument, savePdfNextDocument } from "../../../src/zez-aduz/document/pdf-document";
import { PDFArray, PDFDict, PDFDocument, PDFName, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { runTool, withTempPdf } from "../support";

/** A full TrueType font with Latin and Hebrew glyphs (Debian fonts-liberation2). */
export const LIBERATION_SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

export interface FontDocument {
  pdfDoc: PDFDocument;
  resources: PDFDict;
  font: PDFDict;
  fontName: string;
}

function firstPageResources(pdfDoc: PDFDocument): PDFDict {
  return pdfDoc.getPage(0).node.lookup(PDFName.of("Resources"), PDFDict);
}

/**
 * A one-page document whose resources name one font /F1, built from
 * `buildFont` (which may register streams), its page showing `content`.
 */
export async function simpleFontDocument(
  buildFont: (pdfDoc: PDFDocument) => PDFDict | PDFRef,
  content = "",
): Promise<FontDocument> {
  const source = await PDFDocument.create();
  const page = source.addPage([300, 200]);
  const fontRef = source.context.register(buildFont(source) as PDFDict);
  page.node.setFontDictionary(PDFName.of("F1"), fontRef);
  page.node.addContentStream(source.context.register(source.context.flateStream(content)));
  const pdfDoc = await loadPdfDocument(await savePdfNextDocument(source, { useObjectStreams: false }));
  const resources = firstPageResources(pdfDoc);
  return {
    pdfDoc,
    resources,
    font: resources.lookup(PDFName.of("Font"), PDFDict).lookup(PDFName.of("F1"), PDFDict),
    fontName: "F1",
  };
}

/** A ToUnicode stream of `cmap` registered in the document. */
export function registerCMap(pdfDoc: PDFDocument, cmap: string): PDFRef {
  return pdfDoc.context.register(pdfDoc.context.flateStream(cmap));
}

/**
 * A one-page document that shows `text` in the whole (not subset) Liberation
 * Sans, embedded by the PDF library as a Type0 Identity-H font whose
 * /ToUnicode and /W list only the characters of `text`; with `cidSet`, the
 * descriptor also gets a /CIDSet of that many zero bytes.
 */
export async function identityHFontDocument(text: string, options: { cidSet?: number } = {}): Promise<FontDocument> {
  const source = await PDFDocument.create();
  source.registerFontkit(fontkit);
  const fontBytes = new Uint8Array(readFileSync(LIBERATION_SANS));
  const embedded = await source.embedFont(fontBytes, { subset: false });
  source.addPage([400, 300]).drawText(text, { x: 20, y: 250, size: 20, font: embedded });
  const pdfDoc = await loadPdfDocument(await savePdfNextDocument(source, { useObjectStreams: false }));
  const resources = firstPageResources(pdfDoc);
  const fonts = resources.lookup(PDFName.of("Font"), PDFDict);
  // The page also names the library's default Helvetica; the Type0 font is ours.
  const fontKey = fonts
    .keys()
    .find((key) => fonts.lookup(key, PDFDict).get(PDFName.of("Subtype")) === PDFName.of("Type0"));
  if (!fontKey) throw new Error("the embedded font is missing from the page resources");
  const font = fonts.lookup(fontKey, PDFDict);
  for (const key of fonts.keys()) if (key !== fontKey) fonts.delete(key);
  // The library maps and sizes every glyph of the program; like most
  // producers, the fixture lists only the glyphs the page uses.
  const program = fontkit.create(fontBytes);
  const glyphs = [...new Set(text)].map((character) => program.glyphForCodePoint(character.codePointAt(0) as number));
  const entries = glyphs.map(
    (glyph) => `<${glyph.id.toString(16).padStart(4, "0")}> <${glyph.codePoints[0].toString(16).padStart(4, "0")}>`,
  );
  font.set(
    PDFName.of("ToUnicode"),
    registerCMap(
      pdfDoc,
      `1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n${entries.length} beginbfchar\n${entries.join("\n")}\nendbfchar`,
    ),
  );
  const descendant = font.lookup(PDFName.of("DescendantFonts"), PDFArray).lookup(0, PDFDict);
  descendant.set(
    PDFName.of("W"),
    pdfDoc.context.obj(
      glyphs.flatMap((glyph) => [glyph.id, [(glyph.advanceWidth * 1000) / program.unitsPerEm]]) as never,
    ),
  );
  if (options.cidSet !== undefined) {
    const descriptor = descendant.lookup(PDFName.of("FontDescriptor"), PDFDict);
    descriptor.set(PDFName.of("CIDSet"), registerCMap(pdfDoc, String.fromCharCode(...new Uint8Array(options.cidSet))));
  }
  return { pdfDoc, resources, font, fontName: fontKey.decodeText() };
}

/** Appends a content stream to the first page. */
export function appendPageContent(pdfDoc: PDFDocument, content: string): void {
  pdfDoc.getPage(0).node.addContentStream(pdfDoc.context.register(pdfDoc.context.flateStream(content)));
}

/** Uppercase hex of bytes, as a PDF hex string body. */
export function hex(bytes: Uint8Array): string {
  return Buffer.from(bytes).toString("hex").toUpperCase();
}

/** Saves without object streams and runs a command-line tool on the file; answers its output. */
export async function toolOutput(
  pdfDoc: PDFDocument,
  command: string,
  args: (path: string) => string[],
): Promise<string> {
  const bytes = await savePdfNextDocument(pdfDoc, { useObjectStreams: false });
  return withTempPdf(bytes, (path) => runTool(command, args(path)));
}

/** pdftotext of the saved document, read as UTF-8. */
export async function pdfText(pdfDoc: PDFDocument): Promise<string> {
  const latin1 = await toolOutput(pdfDoc, "pdftotext", (path) => ["-enc", "UTF-8", path, "-"]);
  return Buffer.from(latin1, "latin1").toString("utf8");
}
