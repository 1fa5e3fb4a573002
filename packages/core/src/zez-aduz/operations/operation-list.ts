// The operations of one content stream over its token store: one operator
// token index per operation. Operands are the tokens between the previous
// operator and this one; records are built only when a caller asks.

import { operatorWord } from "../syntax/operators";
import { type ContentStreamToken, ContentStreamTokenStore, KIND_OPERATOR } from "../syntax/token-store";
import { tokenizeContentStreamToStore } from "../syntax/tokenizer";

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

/** The operations of one token store, read by index (0 to `count` - 1). */
export class ContentStreamOperationList {
  constructor(
    readonly tokens: ContentStreamTokenStore,
    readonly count: number,
    private readonly operatorTokens: Uint32Array,
  ) {}

  get source(): string {
    return this.tokens.source;
  }

  /** The token index of the operation's operator word. */
  operatorTokenOf(index: number): number {
    return this.operatorTokens[index];
  }

  operatorCodeOf(index: number): number {
    return this.tokens.operatorCodeOf(this.operatorTokens[index]);
  }

  operatorOf(index: number): string {
    return operatorWord(this.operatorCodeOf(index));
  }

  /** The token index of the first operand (equal to the operator's when there is none). */
  firstOperandOf(index: number): number {
    return index === 0 ? 0 : this.operatorTokens[index - 1] + 1;
  }

  operandCountOf(index: number): number {
    return this.operatorTokens[index] - this.firstOperandOf(index);
  }

  /** The token index of operand `operand` (from 0) of the operation. */
  operandTokenOf(index: number, operand: number): number {
    return this.firstOperandOf(index) + operand;
  }

  startOf(index: number): number {
    return this.tokens.startOf(this.firstOperandOf(index));
  }

  endOf(index: number): number {
    return this.tokens.endOf(this.operatorTokens[index]);
  }

  // The operand records last made by `operandTokensOf`, so that reading
  // one operation's operands again, as loops over them do, makes them once.
  #lastOperandsIndex = -1;
  #lastOperands: ContentStreamToken[] = [];

  /** The operand tokens of the operation as records; the same array while no other operation's are asked for. */
  operandTokensOf(index: number): ContentStreamToken[] {
    if (index === this.#lastOperandsIndex) return this.#lastOperands;
    const first = this.firstOperandOf(index);
    const last = this.operatorTokens[index];
    const operands = new Array<ContentStreamToken>(last - first);
    for (let token = first; token < last; token += 1) operands[token - first] = this.tokens.token(token);
    this.#lastOperandsIndex = index;
    this.#lastOperands = operands;
    return operands;
  }

  /** A new plain record of the operation and its operand tokens. */
  operation(index: number): ContentStreamOperation {
    const first = this.firstOperandOf(index);
    const last = this.operatorTokens[index];
    const operands = new Array<ContentStreamToken>(last - first);
    for (let token = first; token < last; token += 1) operands[token - first] = this.tokens.token(token);
    return {
      operator: this.operatorOf(index),
      operands,
      start: this.tokens.startOf(first),
      end: this.tokens.endOf(last),
    };
  }

  /**
   * The operation as a record whose operator, offsets and operand tokens
   * are read from the store when used. A walk that makes one per operation
   * it looks at, and keeps none, leaves nothing for the old generation.
   */
  view(index: number): ContentStreamOperation {
    return new LazyOperation(this, index);
  }

  /**
   * Every operation as a record whose operator, offsets and operand tokens
   * are read from the store when used: a walk that looks only at operators
   * allocates no token records.
   */
  toOperationViews(): ContentStreamOperation[] {
    const operations = new Array<ContentStreamOperation>(this.count);
    for (let index = 0; index < this.count; index += 1) operations[index] = new LazyOperation(this, index);
    return operations;
  }

  /** Every operation as a plain record. */
  toOperations(): ContentStreamOperation[] {
    const operations = new Array<ContentStreamOperation>(this.count);
    for (let index = 0; index < this.count; index += 1) operations[index] = this.operation(index);
    return operations;
  }
}

// One operation of a list, read from the store on each access: it holds
// only the list and its index, so a walk over a large stream keeps one
// small object per operation alive. Its operand tokens are made afresh on
// read, not kept (the list keeps only the last operation's): kept records
// would survive every young collection while the list lives and be copied
// to the old generation, which costs far more than making them again.
// Operands a caller sets are kept.
class LazyOperation implements ContentStreamOperation {
  #list: ContentStreamOperationList;
  #index: number;
  #operands: ContentStreamToken[] | undefined;

  constructor(list: ContentStreamOperationList, index: number) {
    this.#list = list;
    this.#index = index;
  }

  get operator(): string {
    return this.#list.operatorOf(this.#index);
  }

  get start(): number {
    return this.#list.startOf(this.#index);
  }

  get end(): number {
    return this.#list.endOf(this.#index);
  }

  get operands(): ContentStreamToken[] {
    if (this.#operands !== undefined) return this.#operands;
    return this.#list.operandTokensOf(this.#index);
  }

  set operands(operands: ContentStreamToken[]) {
    this.#operands = operands;
  }
}

/**
 * Groups a content stream (bytes read as Latin-1, source text, or a token
 * store) into its operations. Tokens after the last operator belong to no
 * operation. Never fails.
 */
export function parseContentStreamOperationList(
  input: Uint8Array | string | ContentStreamTokenStore,
): ContentStreamOperationList {
  const tokens = input instanceof ContentStreamTokenStore ? input : tokenizeContentStreamToStore(input);
  let count = 0;
  for (let index = 0; index < tokens.count; index += 1) if (tokens.kindCodeOf(index) === KIND_OPERATOR) count += 1;
  const operatorTokens = new Uint32Array(count);
  let next = 0;
  for (let index = 0; index < tokens.count; index += 1) {
    if (tokens.kindCodeOf(index) === KIND_OPERATOR) operatorTokens[next++] = index;
  }
  return new ContentStreamOperationList(tokens, count, operatorTokens);
}

/**
 * The operations of a content stream as `parseContentStreamOperations`
 * answers them, read from the token store as they are used: the records
 * the engines' walks take.
 */
export function parseContentStreamOperationViews(input: Uint8Array | string): ContentStreamOperation[] {
  return parseContentStreamOperationList(input).toOperationViews();
}

/**
 * One decoded stream, parsed once. Walks read its operation list by index;
 * the source text and the kept operation views (which edits index into)
 * are made on first read, so a walk that edits nothing makes neither.
 */
export class ParsedContentStream {
  #views: ContentStreamOperation[] | undefined;

  constructor(readonly operationList: ContentStreamOperationList) {}

  /** Parses decoded stream bytes, which the list keeps and callers must not change. */
  static of(decoded: Uint8Array): ParsedContentStream {
    return new ParsedContentStream(parseContentStreamOperationList(decoded));
  }

  get decodedSource(): string {
    return this.operationList.source;
  }

  get operations(): ContentStreamOperation[] {
    this.#views ??= this.operationList.toOperationViews();
    return this.#views;
  }
}
