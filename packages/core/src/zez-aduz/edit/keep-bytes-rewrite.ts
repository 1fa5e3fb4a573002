// Rewrites that keep the stored bytes of every unchanged code, used where
// characters are blanked rather than replaced (the redaction engine).

import { codeTakesWordSpacing, type FontTextCodec, type FontTextSegment } from "../fonts/font-text-codec";
import { decodePdfContentStringTokenBytes } from "../operations/string-tokens";
import type { ContentStreamOperation } from "../operations/operations";
import type { ContentStreamToken } from "../syntax/token-store";
import { formatPdfNumber } from "../syntax/numbers";
import { repartitionTextByLengths } from "./repartition";
import { writePdfHexString, writePdfStringOperand, type StringOperandKind } from "./string-writers";

const MIN_GAP = 0.000001;
const THOUSANDTHS = 1000;
const WHITESPACE_ONLY = /^\s*$/u;

interface StringPart {
  token: ContentStreamToken;
  segments: FontTextSegment[];
}

type ShownPart = StringPart | { number: number };

function isString(token: ContentStreamToken | undefined): boolean {
  return token?.kind === "literalString" || token?.kind === "hexString";
}

/** The string and number parts of a show operation, segmented by the codec; undefined when it cannot. */
function readParts(operation: ContentStreamOperation, codec: FontTextCodec): ShownPart[] | undefined {
  const segment = (token: ContentStreamToken): StringPart | undefined => {
    const bytes = decodePdfContentStringTokenBytes(token);
    if (!bytes) return undefined;
    const segments = codec.segmentBytes(bytes);
    return Array.isArray(segments) ? { token, segments } : undefined;
  };
  if (operation.operator === "TJ") {
    const parts: ShownPart[] = [];
    for (const token of operation.operands) {
      if (isString(token)) {
        const part = segment(token);
        if (!part) return undefined;
        parts.push(part);
      } else if (token.kind === "number" && typeof token.value === "number") parts.push({ number: token.value });
    }
    return parts;
  }
  const last = operation.operands[operation.operands.length - 1];
  if (!["Tj", "'", '"'].includes(operation.operator) || !last || !isString(last)) return undefined;
  const part = segment(last);
  return part ? [part] : undefined;
}

function stringParts(parts: readonly ShownPart[]): StringPart[] {
  return parts.filter((part): part is StringPart => "token" in part);
}

/** Each segment's new text, or undefined when the segments do not spell `originalText`. */
function dealReplacement(
  parts: readonly ShownPart[],
  originalText: string,
  replacementText: string,
): string[] | undefined {
  const segments = stringParts(parts).flatMap((part) => part.segments);
  if (segments.map((segment) => segment.text).join("") !== originalText) return undefined;
  return repartitionTextByLengths(
    segments.map((segment) => segment.text.length),
    replacementText,
  );
}

function concat(chunks: readonly Uint8Array[]): Uint8Array {
  const bytes = new Uint8Array(chunks.reduce((total, chunk) => total + chunk.length, 0));
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.length;
  }
  return bytes;
}

/**
 * The operation showing `replacementText` where each code whose part of
 * the replacement equals its text keeps its stored bytes and every other
 * code is encoded by the codec. Tj, ' and " keep all but their last
 * operand; a TJ keeps its numbers and brackets, each string rewritten in
 * place in its own kind. Undefined without a codec, when the codec cannot
 * segment or encode, or when the segments do not spell `originalText`.
 */
export function rewriteTextShowingOperationUsingOriginalBytes(
  decodedSource: string,
  operation: ContentStreamOperation,
  originalText: string,
  replacementText: string,
  codec: FontTextCodec | undefined,
): string | undefined {
  if (!codec) return undefined;
  const parts = readParts(operation, codec);
  if (!parts) return undefined;
  const dealt = dealReplacement(parts, originalText, replacementText);
  if (!dealt) return undefined;
  let cursor = 0;
  const rewritten: { token: ContentStreamToken; text: string }[] = [];
  for (const part of stringParts(parts)) {
    const chunks: Uint8Array[] = [];
    for (const segment of part.segments) {
      const wanted = dealt[cursor];
      cursor += 1;
      const bytes = wanted === segment.text ? segment.bytes : codec.encodeText(wanted);
      if (!bytes) return undefined;
      chunks.push(bytes);
    }
    rewritten.push({
      token: part.token,
      text: writePdfStringOperand(part.token.kind as StringOperandKind, concat(chunks)),
    });
  }
  let source = decodedSource.slice(operation.start, operation.end);
  for (const { token, text } of rewritten.reverse()) {
    source = source.slice(0, token.start - operation.start) + text + source.slice(token.end - operation.start);
  }
  return source;
}

export interface SpacingGapState {
  charSpacing: number;
  wordSpacing: number;
  fontSize: number;
}

/**
 * A Tj or TJ whose blanked characters (their part of the replacement is
 * whitespace of the same length) are cut out and replaced by TJ gaps as
 * wide as their advance (plus Tc, plus Tw for a one-byte code 32), so every
 * kept glyph and everything after the operation stay in place. Kept codes
 * keep their bytes, in hex strings; the operation's own numbers join the
 * gaps. Undefined without a codec, for other operators, when a change is
 * not a blank, when a blanked code has no finite width, for a zero font
 * size, or when nothing would be written.
 */
export function rewriteTextShowingOperationUsingOriginalBytesWithSpacingGaps(
  decodedSource: string,
  operation: ContentStreamOperation,
  originalText: string,
  replacementText: string,
  codec: FontTextCodec | undefined,
  state: SpacingGapState,
): string | undefined {
  if (!codec || (operation.operator !== "Tj" && operation.operator !== "TJ")) return undefined;
  if (!state.fontSize || !Number.isFinite(state.fontSize)) return undefined;
  const parts = readParts(operation, codec);
  if (!parts) return undefined;
  const dealt = dealReplacement(parts, originalText, replacementText);
  if (!dealt) return undefined;
  const written: string[] = [];
  let run: Uint8Array[] = [];
  let gap = 0;
  let cursor = 0;
  const flushRun = (): void => {
    if (run.length > 0) written.push(writePdfHexString(concat(run)));
    run = [];
  };
  for (const part of parts) {
    if (!("token" in part)) {
      gap -= part.number;
      continue;
    }
    for (const segment of part.segments) {
      const wanted = dealt[cursor];
      cursor += 1;
      if (wanted === segment.text) {
        if (Math.abs(gap) >= MIN_GAP) {
          flushRun();
          written.push(formatPdfNumber(-gap));
        }
        gap = 0;
        run.push(segment.bytes);
        continue;
      }
      if (wanted.length !== segment.text.length || !WHITESPACE_ONLY.test(wanted)) return undefined;
      if (segment.advanceWidth === undefined || !Number.isFinite(segment.advanceWidth)) return undefined;
      flushRun();
      const wordSpacing = codeTakesWordSpacing(segment.bytes) ? state.wordSpacing : 0;
      gap += segment.advanceWidth + ((state.charSpacing + wordSpacing) * THOUSANDTHS) / state.fontSize;
    }
  }
  flushRun();
  if (Math.abs(gap) >= MIN_GAP) written.push(formatPdfNumber(-gap));
  return written.length === 0 ? undefined : `[${written.join(" ")}] TJ`;
}
