// Operation parser: groups tokens into operators with their operands,
// keeping offsets so an operation can be replaced as one exact slice.

import { CONTENT_STREAM_OPERATOR_LIST } from "../syntax/operators";
import type { ContentStreamToken } from "../syntax/token-store";
import { type ContentStreamOperation, parseContentStreamOperationList } from "./operation-list";

export type { ContentStreamOperation } from "./operation-list";

/** The operator words of ISO 32000-1 Annex A that close an operation. */
export const CONTENT_STREAM_OPERATORS: ReadonlySet<string> = new Set(CONTENT_STREAM_OPERATOR_LIST);

/** The operators that show text. */
export const TEXT_SHOWING_OPERATORS: ReadonlySet<string> = new Set(["Tj", "TJ", "'", '"']);

/**
 * Parses a content stream (bytes read as Latin-1, or source text) into its
 * operations, in source order. Words that are not operators (true, false,
 * null, unknown words) become operands; tokens after the last operator are
 * dropped. Never fails.
 */
export function parseContentStreamOperations(input: Uint8Array | string): ContentStreamOperation[] {
  return parseContentStreamOperationList(input).toOperations();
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
