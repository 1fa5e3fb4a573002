// The Word document of the extracted data, written with the docx library
// the caller passes: runs of each paragraph block, list items, page breaks
// between pages' content, and centred images.

import { DEFAULT_FONT, dropXmlForbidden, normalizeFontFamily, parseFontStyle, rgbToHighlight } from "./docx-fonts";
import { shouldInsertSpace, type ParagraphBlock, type TextItem } from "./docx-layout";
import type { ExtractedData, ImageRecord } from "./docx-extract";

/** The part of the docx library's namespace the export uses. */
export interface DocxNamespace {
  Document: new (options: unknown) => unknown;
  Paragraph: new (options: unknown) => unknown;
  TextRun: new (options: unknown) => unknown;
  PageBreak: new () => unknown;
  ImageRun: new (options: unknown) => unknown;
  Packer: { toBlob(document: unknown): Promise<Blob> };
  AlignmentType: { CENTER: string; LEFT: string };
  LevelFormat: { DECIMAL: string };
}

export const NUMBERING_REFERENCE = "default-numbering";
const NORMAL_STYLE = "Normal";
const DEFAULT_SIZE_PT = 11;
const IMAGE_WIDTH_LIMIT_PX = 624;
const POINTS_TO_PIXELS = 96 / 72;

function halfPoints(size: number): number {
  return size === 0 ? DEFAULT_SIZE_PT * 2 : Math.max(1, Math.round(size * 2));
}

function runOptions(item: TextItem, text: string): Record<string, unknown> {
  const { weight, style } = parseFontStyle(item.fontName);
  const options: Record<string, unknown> = {
    text,
    font: normalizeFontFamily(item.fontName) ?? DEFAULT_FONT,
    size: halfPoints(item.fontSize),
    color: "000000",
  };
  // Normal weight and style are Word's defaults: only bold and italic are written.
  if (weight === "bold") options.bold = true;
  if (style === "italic") options.italics = true;
  const type = item.annotation?.type;
  if (type === "Highlight")
    options.highlight = item.annotation?.color ? rgbToHighlight(item.annotation.color) : "yellow";
  if (type === "Underline") options.underline = { type: "single" };
  if (type === "StrikeOut") options.strike = true;
  return options;
}

// The item texts of a block with its list marker taken off the front.
function textsWithoutPrefix(block: ParagraphBlock): Array<{ item: TextItem; text: string }> {
  const prefix = block.type === "paragraph" ? "" : block.listPrefixText;
  let rest = prefix;
  const texts: Array<{ item: TextItem; text: string }> = [];
  for (const item of block.items) {
    let text = item.text;
    if (rest !== "") {
      const lead = text.replace(/^\s+/, "");
      if (lead.startsWith(rest)) {
        text = lead.slice(rest.length).replace(/^\s+/, "");
        rest = "";
      } else if (lead !== "" && rest.startsWith(lead)) {
        rest = rest.slice(lead.length).replace(/^\s+/, "");
        continue;
      } else {
        rest = prefix;
      }
    }
    texts.push({ item, text });
  }
  return texts;
}

/** The text runs of a block: one per item (list marker removed), a space run where the rule asks. */
export function buildRunsForParagraph(block: ParagraphBlock, docx: Pick<DocxNamespace, "TextRun">): unknown[] {
  const runs: unknown[] = [];
  let previous: TextItem | null = null;
  for (const { item, text } of textsWithoutPrefix(block)) {
    const clean = dropXmlForbidden(text);
    if (clean === "") continue;
    const current = { ...item, text: clean };
    if (previous && shouldInsertSpace(previous, current)) {
      runs.push(
        new docx.TextRun({
          text: " ",
          font: normalizeFontFamily(previous.fontName) ?? DEFAULT_FONT,
          size: halfPoints(previous.fontSize),
        }),
      );
    }
    runs.push(new docx.TextRun(runOptions(item, clean)));
    previous = current;
  }
  return runs;
}

/** The pixel size of an image in Word: points at 96/72, at most 624 wide. */
export function imagePixelSize(image: Pick<ImageRecord, "width" | "height">): { width: number; height: number } {
  const width = image.width * POINTS_TO_PIXELS;
  const height = image.height * POINTS_TO_PIXELS;
  if (Math.round(width) <= IMAGE_WIDTH_LIMIT_PX) return { width: Math.round(width), height: Math.round(height) };
  return { width: IMAGE_WIDTH_LIMIT_PX, height: Math.round(height * (IMAGE_WIDTH_LIMIT_PX / width)) };
}

type Element = { kind: "block"; block: ParagraphBlock } | { kind: "image"; image: ImageRecord };

function position(element: Element): { pageIndex: number; x: number; y: number; region?: number } {
  return element.kind === "block" ? element.block : element.image;
}

function paragraphOf(block: ParagraphBlock, docx: DocxNamespace): unknown | null {
  const children = buildRunsForParagraph(block, docx);
  if (children.length === 0) return null;
  if (block.type === "paragraph")
    return new docx.Paragraph({ style: NORMAL_STYLE, children, spacing: { before: 120, after: 200, line: 276 } });
  const list =
    block.type === "list-item-bullet"
      ? { bullet: { level: 0 } }
      : { numbering: { reference: NUMBERING_REFERENCE, level: 0 } };
  return new docx.Paragraph({ children, spacing: { before: 60, after: 60, line: 240 }, ...list });
}

function imageParagraphOf(image: ImageRecord, docx: DocxNamespace): unknown | null {
  try {
    return new docx.Paragraph({
      style: NORMAL_STYLE,
      alignment: docx.AlignmentType.CENTER,
      spacing: { before: 240, after: 240 },
      children: [new docx.ImageRun({ type: "png", data: image.data, transformation: imagePixelSize(image) })],
    });
  } catch (error) {
    console.warn("The Word export skipped an image:", error instanceof Error ? error.message : error);
    return null;
  }
}

/** The .docx Blob of the extracted data. */
export async function createDocxFromExtractedData(data: ExtractedData, docx: DocxNamespace): Promise<Blob> {
  const elements: Element[] = [
    ...data.paragraphs.map((block) => ({ kind: "block" as const, block })),
    ...data.images.map((image) => ({ kind: "image" as const, image })),
  ].sort((a, b) => {
    const p = position(a);
    const q = position(b);
    // Columns of a page in their order (docx-columns), each from the top.
    return p.pageIndex - q.pageIndex || (p.region ?? 0) - (q.region ?? 0) || p.y - q.y || p.x - q.x;
  });
  const children: unknown[] = [];
  let page: number | null = null;
  for (const element of elements) {
    const { pageIndex } = position(element);
    if (page !== null && pageIndex !== page)
      children.push(new docx.Paragraph({ style: NORMAL_STYLE, children: [new docx.PageBreak()] }));
    page = pageIndex;
    const paragraph =
      element.kind === "block" ? paragraphOf(element.block, docx) : imageParagraphOf(element.image, docx);
    if (paragraph) children.push(paragraph);
  }
  const document = new docx.Document({
    // The library's own styles (Title, Heading 1 to 6, List Paragraph, ...) are based on "Normal"
    // without defining it; readers that look a paragraph's style up need it.
    styles: { paragraphStyles: [{ id: NORMAL_STYLE, name: NORMAL_STYLE, quickFormat: true }] },
    numbering: {
      config: [
        {
          reference: NUMBERING_REFERENCE,
          levels: [{ level: 0, format: docx.LevelFormat.DECIMAL, text: "%1.", alignment: docx.AlignmentType.LEFT }],
        },
      ],
    },
    sections: [{ properties: {}, children }],
  });
  return docx.Packer.toBlob(document);
}
