// Marked content around removed text. A BDC's property list may carry the
// text an extractor prints instead of the glyphs (/ActualText), an alternate
// description (/Alt) or an abbreviation's expansion (/E). When glyphs inside
// such a sequence are deleted or replaced, those entries would still print
// the old words, so they are cut from the enclosing BDC operations; the tag,
// /MCID and every other entry stay as written. A property list named in the
// resources' /Properties is shared and cannot be edited for one use: the
// changed BDC is pointed at a copy without those entries under a new name
// when the caller can make one, and the sequence is refused otherwise. The
// text rewrite and the redaction engine both use this module.

import type { ContentStreamOperation } from "../operations/operations";
import type { ContentStreamToken } from "../syntax/token-store";

/** The property-list keys whose values extractors print in place of the marked glyphs. */
export const MARKED_CONTENT_TEXT_KEYS: ReadonlySet<string> = new Set(["ActualText", "Alt", "E"]);

const OPENING_OPERATORS: ReadonlySet<string> = new Set(["BMC", "BDC"]);
const CLOSING_OPERATOR = "EMC";
const HEX_ESCAPE = /#([0-9A-Fa-f]{2})/gu;

/** One content stream as the helper reads it. */
export interface MarkedContentStream {
  decodedSource: string;
  operations: readonly ContentStreamOperation[];
}

/** An operation in a sequence of streams drawn one after the other (a page's /Contents array). */
export interface MarkedContentPosition {
  streamIndex: number;
  operationIndex: number;
}

/** What cutting the text entries of one BDC gave. */
export type MarkedContentPropertiesEdit =
  { kind: "unchanged" } | { kind: "rewritten"; source: string } | { kind: "named"; tag: string; name: string };

/**
 * The marked-content nesting of streams drawn in order: a sequence opened
 * in one stream of a /Contents array may close in a later one. An EMC that
 * closes nothing is ignored; sequences still open at the end stay open.
 */
export class MarkedContentNesting {
  private readonly offsets: number[] = [];
  // For every operation (numbered across the streams) the innermost opening
  // that encloses it, -1 for none; an opening's entry is its own parent.
  private readonly parents: Int32Array;

  constructor(streams: readonly MarkedContentStream[]) {
    let total = 0;
    for (const stream of streams) {
      this.offsets.push(total);
      total += stream.operations.length;
    }
    this.parents = new Int32Array(total);
    const open: number[] = [];
    streams.forEach((stream, streamIndex) => {
      stream.operations.forEach((operation, operationIndex) => {
        const id = this.offsets[streamIndex] + operationIndex;
        if (operation.operator === CLOSING_OPERATOR) open.pop();
        this.parents[id] = open.length > 0 ? open[open.length - 1] : -1;
        if (OPENING_OPERATORS.has(operation.operator)) open.push(id);
      });
    });
  }

  /** The BMC and BDC operations enclosing a position, innermost first. */
  enclosing(position: MarkedContentPosition): MarkedContentPosition[] {
    const chain: MarkedContentPosition[] = [];
    let id = this.parents[this.offsets[position.streamIndex] + position.operationIndex] ?? -1;
    while (id >= 0) {
      chain.push(this.positionOf(id));
      id = this.parents[id];
    }
    return chain;
  }

  private positionOf(id: number): MarkedContentPosition {
    let streamIndex = this.offsets.length - 1;
    while (streamIndex > 0 && this.offsets[streamIndex] > id) streamIndex -= 1;
    return { streamIndex, operationIndex: id - this.offsets[streamIndex] };
  }
}

function decodeNameText(value: string): string {
  return value.replace(HEX_ESCAPE, (_, hex: string) => String.fromCharCode(Number.parseInt(hex, 16)));
}

function nameValue(token: ContentStreamToken): string {
  return decodeNameText(String(token.value ?? ""));
}

// The index just past the value that starts at `index`: one token, or a
// whole array or dictionary with everything nested in it.
function valueEnd(operands: readonly ContentStreamToken[], index: number): number {
  let depth = 0;
  let cursor = index;
  do {
    const kind = operands[cursor]?.kind;
    if (kind === "arrayStart" || kind === "dictStart") depth += 1;
    else if (kind === "arrayEnd" || kind === "dictEnd") depth -= 1;
    cursor += 1;
  } while (depth > 0 && cursor < operands.length);
  return cursor;
}

/**
 * Cuts /ActualText, /Alt and /E (key and value) from the inline property
 * list of a BDC operation; every other byte of the operation stays. A BMC,
 * a BDC without those keys, or one whose operands are not a tag and a
 * dictionary answers "unchanged"; a BDC whose properties are a name (a
 * /Properties resource) answers "named" with its tag and that name.
 */
export function stripMarkedContentTextProperties(
  decodedSource: string,
  operation: ContentStreamOperation,
): MarkedContentPropertiesEdit {
  const { operands } = operation;
  if (operation.operator !== "BDC" || operands.length < 2 || operands[0].kind !== "name") return { kind: "unchanged" };
  if (operands[1].kind === "name") {
    return { kind: "named", tag: nameValue(operands[0]), name: nameValue(operands[1]) };
  }
  if (operands[1].kind !== "dictStart") return { kind: "unchanged" };
  const cuts: [number, number][] = [];
  let index = 2;
  while (index < operands.length && operands[index].kind !== "dictEnd") {
    const key = operands[index];
    const valueKind = operands[index + 1]?.kind;
    if (valueKind === undefined || valueKind === "dictEnd") break;
    const end = valueEnd(operands, index + 1);
    if (key.kind === "name" && MARKED_CONTENT_TEXT_KEYS.has(nameValue(key)) && end <= operands.length) {
      cuts.push([key.start, operands[end - 1].end]);
    }
    index = key.kind === "name" ? end : index + 1;
  }
  if (cuts.length === 0) return { kind: "unchanged" };
  let source = "";
  let cursor = operation.start;
  for (const [start, end] of cuts) {
    source += decodedSource.slice(cursor, start);
    cursor = end;
  }
  source += decodedSource.slice(cursor, operation.end);
  return { kind: "rewritten", source };
}

/** What clearing the marked content around changed operations needs. */
export interface MarkedContentTextRemoval {
  /** New operation source by stream index, then operation index. */
  edits: Map<number, Map<number, string>>;
  /** The first enclosing sequence whose shared property list carries printed text. */
  refused?: { tag: string; name: string };
}

// The BDC's source with its property-list name operand replaced by `name`.
function renamedProperties(decodedSource: string, operation: ContentStreamOperation, name: string): string {
  const operand = operation.operands[1];
  return (
    decodedSource.slice(operation.start, operand.start) + `/${name}` + decodedSource.slice(operand.end, operation.end)
  );
}

/**
 * For every changed operation, cuts the printed-text entries from each
 * enclosing BDC (all levels, each opening once). `namedPropertiesCarryText`
 * answers, for a stream and a /Properties name, whether that property list
 * holds one of the keys; it answers true when the name cannot be resolved,
 * so an unknown list is refused rather than left to print the old text.
 * `copyWithoutText` (optional) answers, for such a list, the name of a copy
 * without those keys that the caller will add beside it; the BDC is then
 * pointed at the copy. Without it, or when it answers undefined, the
 * sequence is refused.
 */
export function planMarkedContentTextRemoval(
  streams: readonly MarkedContentStream[],
  nesting: MarkedContentNesting,
  changed: Iterable<MarkedContentPosition>,
  namedPropertiesCarryText: (streamIndex: number, name: string) => boolean,
  copyWithoutText?: (streamIndex: number, name: string) => string | undefined,
): MarkedContentTextRemoval {
  const result: MarkedContentTextRemoval = { edits: new Map() };
  const seen = new Set<string>();
  for (const position of changed) {
    for (const opening of nesting.enclosing(position)) {
      const key = `${opening.streamIndex}:${opening.operationIndex}`;
      if (seen.has(key)) continue;
      seen.add(key);
      const stream = streams[opening.streamIndex];
      const edit = stripMarkedContentTextProperties(stream.decodedSource, stream.operations[opening.operationIndex]);
      if (edit.kind === "rewritten") {
        const streamEdits = result.edits.get(opening.streamIndex) ?? new Map<number, string>();
        streamEdits.set(opening.operationIndex, edit.source);
        result.edits.set(opening.streamIndex, streamEdits);
      } else if (edit.kind === "named" && !result.refused && namedPropertiesCarryText(opening.streamIndex, edit.name)) {
        const copy = copyWithoutText?.(opening.streamIndex, edit.name);
        if (copy === undefined) {
          result.refused = { tag: edit.tag, name: edit.name };
          continue;
        }
        const operation = stream.operations[opening.operationIndex];
        const streamEdits = result.edits.get(opening.streamIndex) ?? new Map<number, string>();
        streamEdits.set(opening.operationIndex, renamedProperties(stream.decodedSource, operation, copy));
        result.edits.set(opening.streamIndex, streamEdits);
      }
    }
  }
  return result;
}
