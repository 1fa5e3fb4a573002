// Operation parser: groups tokens into operators with their operands,
// keeping offsets so an operation can be replaced as one exact slice.

import { type ContentStreamToken, tokenizeContentStream } from "../syntax/tokenizer";

/** The operator words of ISO 32000-1 Annex A that close an operation. */
export const CONTENT_STREAM_OPERATORS: ReadonlySet<string> = new Set([
  "b", "B", "b*", "B*", "BDC", "BMC", "BI", "BT", "BX", "c", "cm", "cs", "CS", "d", "d0", "d1", "Do",
  "DP", "EI", "EMC", "ET", "EX", "f", "F", "f*", "g", "G", "gs", "h", "i", "ID", "j", "J", "k", "K", "l",
  "m", "M", "MP", "n", "q", "Q", "re", "rg", "RG", "ri", "s", "S", "sc", "scn", "SC", "SCN", "sh", "Tc",
  "Td", "TD", "Tf", "Tj", "TJ", "TL", "Tm", "Tr", "Ts", "Tw", "Tz", "T*", "v", "w", "W", "W*", "y",
  "'", "\"",
]);

/** The operators that show text. */
export const TEXT_SHOWING_OPERATORS: ReadonlySet<string> = new Set(["Tj", "TJ", "'", "\""]);

/**
 * One operator with the tokens gathered since the previous operator, array
 * and dictionary delimiters included. `start` is the first operand's start
 * (the operator's when there is none); `end` is the operator word's end.
 */
export interface ContentStreamOperation {
  operator: string;
  operands: ContentStreamToken[];
  start: number;
  end: number;
}

/**
 * Parses a content stream (bytes read as Latin-1, or source text) into its
 * operations, in source order. Words that are not operators (true, false,
 * null, unknown words) become operands; tokens after the last operator are
 * dropped. Never fails.
 */
export function parseContentStreamOperations(input: Uint8Array | string): ContentStreamOperation[] {
  return parseContentStreamTokens(tokenizeContentStream(input));
}

/** Groups an already tokenized stream into operations, as above. */
export function parseContentStreamTokens(tokens: readonly ContentStreamToken[]): ContentStreamOperation[] {
  const operations: ContentStreamOperation[] = [];
  let operandStart = 0;
  for (let index = 0; index < tokens.length; index += 1) {
    const token = tokens[index];
    if (token.kind !== "word" || !CONTENT_STREAM_OPERATORS.has(token.raw)) continue;
    const operands = tokens.slice(operandStart, index);
    operations.push({
      operator: token.raw,
      operands,
      start: operands.length > 0 ? operands[0].start : token.start,
      end: token.end,
    });
    operandStart = index + 1;
  }
  return operations;
}
