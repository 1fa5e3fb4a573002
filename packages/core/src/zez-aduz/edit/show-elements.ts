// A show operation read as the pieces a rewrite works on: its string
// operands cut into per-code segments (through the font's codec, or one
// Latin-1 byte per code without one) and the TJ numbers between them.

import { PdfEngineError } from "../contracts/engine-error";
import type { FontTextCodec, FontTextSegment } from "../fonts/font-text-codec";
import { decodePdfContentStringTokenBytes } from "../operations/string-tokens";
import type { ContentStreamOperation } from "../operations/operations";
import type { ContentStreamToken } from "../syntax/token-store";
import type { StringOperandKind } from "./string-writers";

export interface ShownStringElement {
  type: "string";
  token: ContentStreamToken;
  stringKind: StringOperandKind;
  segments: FontTextSegment[];
}

export interface ShownNumberElement {
  type: "number";
  token: ContentStreamToken;
  value: number;
}

export type ShownElement = ShownStringElement | ShownNumberElement;

const SINGLE_STRING_OPERATORS: ReadonlySet<string> = new Set(["Tj", "'", '"']);

function isStringToken(token: ContentStreamToken | undefined): boolean {
  return token?.kind === "literalString" || token?.kind === "hexString";
}

/**
 * True for a Tj, ' or " whose last operand is a string, and for a TJ whose
 * operands are one array of strings and numbers holding at least one string.
 */
export function isRewriteableTextShowingOperator(operation: ContentStreamOperation): boolean {
  const { operator, operands } = operation;
  if (SINGLE_STRING_OPERATORS.has(operator)) return isStringToken(operands[operands.length - 1]);
  if (operator !== "TJ" || operands.length < 3) return false;
  if (operands[0].kind !== "arrayStart" || operands[operands.length - 1].kind !== "arrayEnd") return false;
  const inner = operands.slice(1, -1);
  return inner.every((token) => isStringToken(token) || token.kind === "number") && inner.some(isStringToken);
}

/** The segments of a string's bytes: the codec's, or one Latin-1 byte each with no known width. */
export function segmentStringBytes(bytes: Uint8Array, codec: FontTextCodec | undefined): FontTextSegment[] {
  if (codec) return codec.segmentBytes(bytes);
  return Array.from(bytes, (byte) => ({
    text: String.fromCharCode(byte),
    bytes: Uint8Array.of(byte),
    advanceWidth: undefined,
  }));
}

function stringElement(token: ContentStreamToken, codec: FontTextCodec | undefined): ShownStringElement {
  const bytes = decodePdfContentStringTokenBytes(token) ?? new Uint8Array();
  return {
    type: "string",
    token,
    stringKind: token.kind as StringOperandKind,
    segments: segmentStringBytes(bytes, codec),
  };
}

/**
 * The pieces of a show operation, in order. Fails with the rewrite's
 * sentence for a missing string operand, an operand of another kind or an
 * operator that shows no text.
 */
export function readShownElements(operation: ContentStreamOperation, codec: FontTextCodec | undefined): ShownElement[] {
  const { operator, operands } = operation;
  if (SINGLE_STRING_OPERATORS.has(operator)) {
    const last = operands[operands.length - 1];
    if (!last) throw new PdfEngineError(`Text-show operator ${operator} is missing its string operand.`);
    if (!isStringToken(last)) {
      throw new PdfEngineError(`Text-show operator ${operator} uses unsupported operand kind ${last.kind}.`);
    }
    return [stringElement(last, codec)];
  }
  if (operator !== "TJ") throw new PdfEngineError(`Unsupported text-show operator ${operator}.`);
  const elements: ShownElement[] = [];
  for (const token of operands) {
    if (token.kind === "arrayStart" || token.kind === "arrayEnd") continue;
    if (isStringToken(token)) elements.push(stringElement(token, codec));
    else if (token.kind === "number" && typeof token.value === "number") {
      elements.push({ type: "number", token, value: token.value });
    } else throw new PdfEngineError(`Text-show operator TJ uses unsupported operand kind ${token.kind}.`);
  }
  if (!elements.some((element) => element.type === "string")) {
    throw new PdfEngineError("TJ operator is missing rewriteable string operands.");
  }
  return elements;
}

/** The joined text of every segment of the pieces. */
export function shownElementsText(elements: readonly ShownElement[]): string {
  let text = "";
  for (const element of elements) {
    if (element.type === "string") for (const segment of element.segments) text += segment.text;
  }
  return text;
}
