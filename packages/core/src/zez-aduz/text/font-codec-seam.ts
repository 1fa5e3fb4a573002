// What text collection needs from a font codec, and how a page walk finds
// the codec of a Tf font.

import type { PDFDict } from "../streams/pdf-library";
import type { ContentStreamOperation } from "../operations/operations";
import { decodePdfContentStringTokenBytes, extractTextShownByOperation } from "../operations/string-tokens";

/** One code of a string: its text, its bytes and its advance (thousandths of an em) when known. */
export interface FontTextSegment {
  text: string;
  bytes: Uint8Array;
  advanceWidth?: number;
}

/** Turns a font's codes into text and back. */
export interface FontTextCodec {
  decodeBytes(bytes: Uint8Array): string;
  segmentBytes(bytes: Uint8Array): FontTextSegment[] | undefined;
  encodeText(text: string): Uint8Array | undefined;
  explainEncodingFailure(text: string): string | undefined;
  rtlLogicalOrder?: boolean;
}

/** The codec of the font a resources dictionary names, built once per walk; undefined when none can be built. */
export type FontCodecLookup = (resources: PDFDict | undefined, fontResourceName: string | undefined) =>
  FontTextCodec | undefined;

/** For a Tf operation, the value of its first name operand. */
export function getFontResourceNameFromTf(operation: ContentStreamOperation): string | undefined {
  if (operation.operator !== "Tf") return undefined;
  const name = operation.operands.find((token) => token.kind === "name");
  return typeof name?.value === "string" ? name.value : undefined;
}

function decodeStringOperand(operation: ContentStreamOperation, index: number, codec: FontTextCodec): string {
  const operand = operation.operands[index];
  const bytes = operand ? decodePdfContentStringTokenBytes(operand) : null;
  return bytes ? codec.decodeBytes(bytes) : "";
}

/**
 * The text a show operation displays: through the codec when there is one,
 * else byte by byte as Latin-1. Null for an operator that shows no text.
 */
export function extractTextShownByOperationWithFontCodec(operation: ContentStreamOperation,
  codec: FontTextCodec | undefined): string | null {
  if (!codec) return extractTextShownByOperation(operation);
  switch (operation.operator) {
    case "Tj":
    case "'":
    case "\"":
      return decodeStringOperand(operation, operation.operands.length - 1, codec);
    case "TJ":
      return operation.operands.map((_, index) => decodeStringOperand(operation, index, codec)).join("");
    default:
      return null;
  }
}
