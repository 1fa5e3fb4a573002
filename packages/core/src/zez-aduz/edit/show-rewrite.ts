// Rewrites of one show operation that change only the codes in the edited
// ranges: every other code keeps its stored bytes, every TJ number outside
// a replaced range stays as written, and deleted codes leave a TJ gap as
// wide as their advance, so the glyphs after them do not move.

import { PdfEngineError } from "../contracts/engine-error";
import {
  codeTakesWordSpacing,
  type FontTextCodec,
  isPredominantlyRightToLeft,
  reverseRightToLeftOrder,
} from "../fonts/font-text-codec";
import type { ContentStreamOperation } from "../operations/operations";
import { formatPdfNumber } from "../syntax/numbers";
import { readShownElements, type ShownElement, shownElementsText } from "./show-elements";
import { encodeReplacementText, type StringOperandKind, writePdfStringOperand } from "./string-writers";

/** One change inside a show operation's text (visual order, as the stream holds it). */
export interface ShowOperationEdit {
  /** Offsets in the operation's text, end exclusive. */
  start: number;
  end: number;
  /** The new text; "" deletes. */
  replacement: string;
  /**
   * The text after the edit keeps its place: a deletion leaves the deleted
   * advance as a TJ gap, a replacement is followed by a gap of the deleted
   * advance minus its own.
   */
  keepWidth?: boolean;
}

/** The text state a width-keeping deletion measures its gap with. */
export interface ShowOperationSpacing {
  charSpacing: number;
  wordSpacing: number;
  /** The Tf size in force. */
  fontSize: number;
  /** The Tz in force, percent (100 when absent). */
  horizontalScale?: number;
  /** A code's advance when the codec gives none (a Type 3 font's widths), thousandths of the font size. */
  widthOfCode?: (bytes: Uint8Array) => number | undefined;
  /**
   * When set, a width-keeping replacement moves the rest of the line by its
   * width change instead of keeping it in place; the record is shared by
   * the operations of one line and updated as they are written.
   */
  lineShift?: LineShift;
}

/**
 * How far the rest of a line may move, and how far it did (thousandths of
 * the font size). A replacement that would move the line's end past
 * `allowance` first takes the excess from the word spaces after it in its
 * operation (each keeps at least 60 % of its width), then is condensed down
 * to 90 % horizontal scaling; what is left still moves the line (`overrun`).
 */
export interface LineShift {
  allowance: number;
  moved: number;
  overrun: number;
}

// A word space gives up at most this share of its width to a wider replacement.
const WORD_GAP_YIELD = 0.4;
// Replacements are never condensed below this horizontal scaling (percent).
const MIN_CONDENSED_SCALE = 90;

const MIN_GAP = 0.000001;
// A TJ number at least this far left (thousandths) is a space between words,
// which may give up some of its width to a wider replacement.
const WORD_GAP = -150;
// The narrowest such space left after giving (thousandths).
const MIN_WORD_GAP = 120;
const FULL_SCALE = 100;
const THOUSANDTHS = 1000;

interface PlacedSegment {
  elementIndex: number;
  text: string;
  bytes: Uint8Array;
  advanceWidth: number | undefined;
  start: number;
  end: number;
}

type OutputPiece =
  | {
      type: "string";
      kind: StringOperandKind;
      elementIndex: number;
      bytes: number[];
      pristine: boolean;
      /** A replacement condensed horizontally by this factor, so that it fits the replaced width. */
      condense?: number;
    }
  | { type: "number"; raw?: string; value: number };

function placeSegments(elements: readonly ShownElement[]): { segments: PlacedSegment[]; numbersBefore: number[][] } {
  const segments: PlacedSegment[] = [];
  // numbersBefore[i]: the number elements that sit right before segment i (i = count: after the last).
  const numbersBefore: number[][] = [[]];
  let offset = 0;
  elements.forEach((element, elementIndex) => {
    if (element.type === "number") {
      numbersBefore[segments.length].push(elementIndex);
      return;
    }
    for (const segment of element.segments) {
      segments.push({ elementIndex, ...segment, start: offset, end: offset + segment.text.length });
      offset += segment.text.length;
      numbersBefore.push([]);
    }
  });
  return { segments, numbersBefore };
}

/**
 * The edit covering each segment, by index into `edits`, or -1. A code that
 * shows no text (an empty mapping) belongs to an edit only strictly inside
 * it, so a deletion takes such glyphs between the deleted characters too.
 */
function editIndexes(segments: readonly PlacedSegment[], edits: readonly ShowOperationEdit[]): number[] {
  return segments.map((segment) =>
    edits.findIndex(
      (edit) =>
        edit.end > edit.start &&
        (segment.end > segment.start
          ? segment.start >= edit.start && segment.end <= edit.end
          : segment.start > edit.start && segment.end < edit.end),
    ),
  );
}

/** Widens replacement edits to whole codes; a width-keeping deletion that cuts a code fails. */
function alignEditsToCodes(
  edits: readonly ShowOperationEdit[],
  segments: readonly PlacedSegment[],
  text: string,
): ShowOperationEdit[] {
  return edits.map((edit) => {
    const first = segments.find((segment) => segment.end > edit.start);
    const last = [...segments].reverse().find((segment) => segment.start < edit.end);
    const start = first && first.start < edit.start ? first.start : edit.start;
    const end = last && last.end > edit.end ? last.end : edit.end;
    if (start === edit.start && end === edit.end) return edit;
    if (edit.keepWidth && edit.replacement === "") {
      throw new PdfEngineError(
        `zez-aduz text rewrite cannot remove "${text.slice(edit.start, edit.end)}" alone: it shares` +
          " one character code with the text beside it.",
      );
    }
    const replacement = text.slice(start, edit.start) + edit.replacement + text.slice(edit.end, end);
    return { ...edit, start, end, replacement };
  });
}

function encodeEditText(text: string, codec: FontTextCodec | undefined, operator: string): Uint8Array {
  // Edits are in visual order; a logical-order codec would reverse right-to-left text, so each code point is
  // encoded on its own.
  if (!codec?.rtlLogicalOrder) return encodeReplacementText(text, codec, operator);
  const parts = Array.from(text, (character) => encodeReplacementText(character, codec, operator));
  const bytes = new Uint8Array(parts.reduce((total, part) => total + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    bytes.set(part, offset);
    offset += part.length;
  }
  return bytes;
}

/** The advance of new codes in thousandths of the font size, spacing included; throws when a width is unknown. */
function insertedAdvance(
  bytes: Uint8Array,
  codec: FontTextCodec | undefined,
  spacing: ShowOperationSpacing | undefined,
  text: string,
): number {
  const segments = codec?.segmentBytes(bytes) ?? [];
  let total = 0;
  for (const segment of segments) {
    total += deletedAdvance({ ...segment, elementIndex: 0, start: 0, end: 0 }, spacing, text, "write");
  }
  return total;
}

function deletedAdvance(
  segment: PlacedSegment,
  spacing: ShowOperationSpacing | undefined,
  deleted: string,
  verb = "remove",
): number {
  if (!spacing || spacing.fontSize === 0 || !Number.isFinite(spacing.fontSize)) {
    throw new PdfEngineError(
      `zez-aduz text rewrite cannot ${verb} "${deleted}" without moving the rest of the line: the font` +
        " size in force is unknown.",
    );
  }
  const advanceWidth = segment.advanceWidth ?? spacing.widthOfCode?.(segment.bytes);
  if (advanceWidth === undefined || !Number.isFinite(advanceWidth)) {
    throw new PdfEngineError(
      `zez-aduz text rewrite cannot ${verb} "${deleted}" without moving the rest of the line: its font` +
        ` does not give the width of every ${verb === "remove" ? "deleted" : "replaced or new"} glyph.`,
    );
  }
  const wordSpacing = codeTakesWordSpacing(segment.bytes) ? spacing.wordSpacing : 0;
  return advanceWidth + ((spacing.charSpacing + wordSpacing) * THOUSANDTHS) / spacing.fontSize;
}

class PieceWriter {
  readonly pieces: OutputPiece[] = [];
  private open: Extract<OutputPiece, { type: "string" }> | undefined;

  constructor(private readonly elements: readonly ShownElement[]) {}

  stringFor(elementIndex: number): Extract<OutputPiece, { type: "string" }> {
    if (this.open && this.open.elementIndex === elementIndex) return this.open;
    const element = this.elements[elementIndex];
    const kind = element.type === "string" ? element.stringKind : "literalString";
    this.open = { type: "string", kind, elementIndex, bytes: [], pristine: true };
    this.pieces.push(this.open);
    return this.open;
  }

  /** Bytes of new text, into the string already open when there is one. */
  insert(bytes: Uint8Array, elementIndex: number): void {
    const target = this.open ?? this.stringFor(elementIndex);
    target.bytes.push(...bytes);
    target.pristine = false;
  }

  /** Bytes of new text as a string of their own, answered for the caller to mark. */
  insertApart(bytes: Uint8Array, elementIndex: number): Extract<OutputPiece, { type: "string" }> {
    const element = this.elements[elementIndex];
    const kind = element.type === "string" ? element.stringKind : "literalString";
    const piece: Extract<OutputPiece, { type: "string" }> = {
      type: "string",
      kind,
      elementIndex,
      bytes: [...bytes],
      pristine: false,
    };
    this.pieces.push(piece);
    this.open = undefined;
    return piece;
  }

  number(value: number, raw?: string): void {
    this.open = undefined;
    this.pieces.push(raw === undefined ? { type: "number", value } : { type: "number", raw, value });
  }
}

function mergeGaps(pieces: readonly OutputPiece[]): OutputPiece[] {
  const merged: OutputPiece[] = [];
  for (const piece of pieces) {
    const previous = merged[merged.length - 1];
    if (
      piece.type === "number" &&
      previous?.type === "number" &&
      (piece.raw === undefined || previous.raw === undefined)
    ) {
      merged[merged.length - 1] = { type: "number", value: previous.value + piece.value };
    } else merged.push(piece);
  }
  return merged.filter(
    (piece) => piece.type !== "number" || piece.raw !== undefined || Math.abs(piece.value) >= MIN_GAP,
  );
}

function writePiece(piece: OutputPiece, elements: readonly ShownElement[]): string {
  if (piece.type === "number") return piece.raw ?? formatPdfNumber(piece.value);
  const element = elements[piece.elementIndex];
  const original = element.type === "string" ? element : undefined;
  const whole =
    original &&
    piece.pristine &&
    original.segments.reduce((total, segment) => total + segment.bytes.length, 0) === piece.bytes.length;
  return whole && original ? original.token.raw : writePdfStringOperand(piece.kind, Uint8Array.from(piece.bytes));
}

function replaceLastOperand(decodedSource: string, operation: ContentStreamOperation, operand: string): string {
  const last = operation.operands[operation.operands.length - 1];
  return decodedSource.slice(operation.start, last.start) + operand + decodedSource.slice(last.end, operation.end);
}

/**
 * A Tj or TJ around one condensed replacement: the pieces before it, the
 * replacement under a narrower Tz, and the pieces after it back under the
 * Tz in force, each as its own TJ.
 */
function writeCondensed(
  decodedSource: string,
  operation: ContentStreamOperation,
  elements: readonly ShownElement[],
  pieces: readonly OutputPiece[],
  at: number,
  scale: number,
): string {
  const piece = pieces[at] as Extract<OutputPiece, { type: "string" }>;
  const array = (part: readonly OutputPiece[]): string =>
    part.length === 0 ? "" : `[${part.map((entry) => writePiece(entry, elements)).join(" ")}] TJ `;
  const condensed = { ...piece, condense: undefined };
  const rest = pieces.slice(at + 1);
  const next = rest.findIndex((entry) => entry.type === "string" && entry.condense !== undefined);
  return (
    array(pieces.slice(0, at)) +
    `${formatPdfNumber(scale * (piece.condense ?? 1))} Tz ${array([condensed])}${formatPdfNumber(scale)} Tz ` +
    (next >= 0 ? writeCondensed(decodedSource, operation, elements, rest, next, scale) : array(rest))
  ).trimEnd();
}

/** The operation's new source from its output pieces. */
function writeOperation(
  decodedSource: string,
  operation: ContentStreamOperation,
  elements: readonly ShownElement[],
  pieces: readonly OutputPiece[],
  scale = FULL_SCALE,
): string {
  const condensedAt = pieces.findIndex((piece) => piece.type === "string" && piece.condense !== undefined);
  // The operators written before the show need a blank between them and what came before.
  if (condensedAt >= 0) return ` ${writeCondensed(decodedSource, operation, elements, pieces, condensedAt, scale)}`;
  const strings = pieces.filter((piece) => piece.type === "string");
  const hasNumbers = pieces.some((piece) => piece.type === "number");
  const firstString = elements.find((element) => element.type === "string");
  const firstKind = firstString?.type === "string" ? firstString.stringKind : "literalString";
  const array = `[${pieces.map((piece) => writePiece(piece, elements)).join(" ")}] TJ`;
  if (operation.operator === "TJ") {
    if (hasNumbers || strings.length > 1) return array;
    return `${strings.length === 1 ? writePiece(strings[0], elements) : writePdfStringOperand(firstKind, new Uint8Array())} Tj`;
  }
  if (!hasNumbers) {
    // A replacement written as a string of its own joins the text around it in the one operand.
    const joined = strings.flatMap((piece) => (piece.type === "string" ? piece.bytes : []));
    const operand =
      strings.length === 1
        ? writePiece(strings[0], elements)
        : writePdfStringOperand(strings[0]?.type === "string" ? strings[0].kind : firstKind, Uint8Array.from(joined));
    return replaceLastOperand(decodedSource, operation, operand);
  }
  if (operation.operator === "'") return `T* ${array}`;
  if (operation.operator === '"') {
    // " sets Tw and Tc, moves to the next line and shows; written out, the gaps can go in a TJ.
    const numbers = operation.operands.filter((token) => token.kind === "number");
    return `${numbers[0]?.raw ?? "0"} Tw ${numbers[1]?.raw ?? "0"} Tc T* ${array}`;
  }
  return array;
}

/**
 * The new source of a show operation with `edits` applied (offsets in its
 * text, visual order, sorted and disjoint). Codes outside the edits keep
 * their bytes and TJ numbers outside replaced ranges stay as written; a
 * replaced range takes the encoded replacement in the kind of the string it
 * starts in. A `keepWidth` deletion becomes a TJ gap of the deleted advance
 * (glyph width plus Tc, plus Tw for a one-byte code 32) and turns Tj, ' and
 * " into a TJ. A TJ left with one string and no number becomes a Tj.
 * Throws a sentence when a code cannot be read or written or a deleted
 * glyph has no known width.
 */
export function rewriteShowOperationEdits(
  decodedSource: string,
  operation: ContentStreamOperation,
  codec: FontTextCodec | undefined,
  edits: readonly ShowOperationEdit[],
  spacing?: ShowOperationSpacing,
): string {
  const elements = readShownElements(operation, codec);
  if (edits.length === 0) return decodedSource.slice(operation.start, operation.end);
  const { segments, numbersBefore } = placeSegments(elements);
  const text = shownElementsText(elements);
  const aligned = alignEditsToCodes(edits, segments, text);
  const covering = editIndexes(segments, aligned);
  const writer = new PieceWriter(elements);
  const inserted = new Set<number>();
  const keepsPlace = (editIndex: number): boolean =>
    aligned[editIndex].keepWidth === true && aligned[editIndex].replacement !== "";
  // For a replacement that keeps the line in place: the new advance minus the replaced one, so far (thousandths).
  const gaps = new Map<number, number>();
  const insertEdit = (editIndex: number, elementIndex: number): void => {
    if (inserted.has(editIndex)) return;
    inserted.add(editIndex);
    const edit = aligned[editIndex];
    if (edit.replacement === "") return;
    const bytes = encodeEditText(edit.replacement, codec, operation.operator);
    if (keepsPlace(editIndex)) {
      const advance = insertedAdvance(bytes, codec, spacing, edit.replacement);
      gaps.set(editIndex, advance);
      placed.set(editIndex, { piece: writer.insertApart(bytes, elementIndex), advance });
    } else writer.insert(bytes, elementIndex);
  };
  const placed = new Map<number, { piece: Extract<OutputPiece, { type: "string" }>; advance: number }>();
  // The gap after a replacement that keeps the line in place: a replacement
  // wider than what it replaced takes the room from the space between words
  // after it when that space stays wide enough, and is condensed (Tz) to the
  // replaced width otherwise, so that nothing after it moves or is overdrawn.
  // Word-space numbers after a line-moving replacement: by how much each one is narrowed.
  const narrowed = new Map<number, number>();
  const closeEdit = (editIndex: number, numbersAfter: readonly number[]): void => {
    const gap = gaps.get(editIndex) ?? 0;
    const entry = placed.get(editIndex);
    const shift = spacing?.lineShift;
    if (shift) {
      moveLine(shift, gap, editIndex, entry);
      return;
    }
    const following = numbersAfter.map((elementIndex) => elements[elementIndex]);
    const wordGap = following.find((element) => element.type === "number" && element.value <= WORD_GAP);
    const roomy = wordGap?.type === "number" && wordGap.value + gap <= -MIN_WORD_GAP;
    const condensable = operation.operator === "Tj" || operation.operator === "TJ";
    if (gap > MIN_GAP && !roomy && entry && entry.advance > 0 && condensable) {
      entry.piece.condense = (entry.advance - gap) / entry.advance;
      return;
    }
    writer.number(gap);
  };
  const moveLine = (
    shift: LineShift,
    growth: number,
    editIndex: number,
    entry: { piece: Extract<OutputPiece, { type: "string" }>; advance: number } | undefined,
  ): void => {
    const initialExcess = growth - Math.max(0, shift.allowance);
    let excess = initialExcess;
    if (excess > MIN_GAP) {
      const lastSegment = covering.lastIndexOf(editIndex);
      const later = numbersBefore.slice(lastSegment + 1).flat();
      for (const elementIndex of later) {
        const element = elements[elementIndex];
        if (excess <= MIN_GAP || element.type !== "number" || element.value > WORD_GAP) continue;
        const give = Math.min(excess, -element.value * WORD_GAP_YIELD);
        narrowed.set(elementIndex, give);
        excess -= give;
      }
      const scale = spacing?.horizontalScale ?? FULL_SCALE;
      const condensable = operation.operator === "Tj" || operation.operator === "TJ";
      if (excess > MIN_GAP && entry && entry.advance > 0 && condensable && scale > MIN_CONDENSED_SCALE) {
        const factor = Math.max(MIN_CONDENSED_SCALE / scale, (entry.advance - excess) / entry.advance);
        entry.piece.condense = factor;
        excess -= entry.advance * (1 - factor);
      }
      if (excess > MIN_GAP) shift.overrun += excess;
    }
    const absorbed = initialExcess > MIN_GAP ? initialExcess - Math.max(0, excess) : 0;
    const moved = growth - absorbed;
    shift.moved += moved;
    shift.allowance -= moved;
  };
  const lastStringIndex = elements.reduce((found, element, index) => (element.type === "string" ? index : found), 0);
  for (let index = 0; index <= segments.length; index += 1) {
    const segment = segments[index];
    const position = segment ? segment.start : text.length;
    // Insertions (empty ranges) at this position come before the code there.
    aligned.forEach((edit, editIndex) => {
      if (edit.start === position && edit.end === position)
        insertEdit(editIndex, segment?.elementIndex ?? lastStringIndex);
    });
    const previousEdit = index > 0 ? covering[index - 1] : -1;
    const currentEdit = segment ? covering[index] : -1;
    const insideEdit = previousEdit >= 0 && previousEdit === currentEdit;
    const insideReplacement = insideEdit && !aligned[currentEdit].keepWidth;
    if (insideEdit && keepsPlace(currentEdit)) {
      // Numbers between replaced codes moved the text after them: the closing gap takes them over.
      for (const elementIndex of numbersBefore[index]) {
        const element = elements[elementIndex];
        if (element.type === "number") gaps.set(currentEdit, (gaps.get(currentEdit) ?? 0) + element.value);
      }
    } else {
      if (previousEdit >= 0 && previousEdit !== currentEdit && keepsPlace(previousEdit))
        closeEdit(previousEdit, numbersBefore[index]);
      if (!insideReplacement) {
        for (const elementIndex of numbersBefore[index]) {
          const element = elements[elementIndex];
          if (element.type !== "number") continue;
          const give = narrowed.get(elementIndex);
          if (give === undefined) writer.number(element.value, element.token.raw);
          else writer.number(element.value + give);
        }
      }
    }
    if (!segment) break;
    if (currentEdit < 0) {
      const target = writer.stringFor(segment.elementIndex);
      target.bytes.push(...segment.bytes);
    } else if (keepsPlace(currentEdit)) {
      insertEdit(currentEdit, segment.elementIndex);
      const edit = aligned[currentEdit];
      const replaced = deletedAdvance(segment, spacing, text.slice(edit.start, edit.end), "replace");
      gaps.set(currentEdit, (gaps.get(currentEdit) ?? 0) - replaced);
    } else if (aligned[currentEdit].keepWidth) {
      const edit = aligned[currentEdit];
      writer.number(-deletedAdvance(segment, spacing, text.slice(edit.start, edit.end)));
    } else insertEdit(currentEdit, segment.elementIndex);
  }
  return writeOperation(
    decodedSource,
    operation,
    elements,
    mergeGaps(writer.pieces),
    spacing?.horizontalScale ?? FULL_SCALE,
  );
}

function commonPrefixEnd(segments: readonly { text: string }[], text: string): number {
  let offset = 0;
  for (const segment of segments) {
    if (!text.startsWith(segment.text, offset) || segment.text === "") break;
    offset += segment.text.length;
  }
  return offset;
}

/**
 * The new source of a show operation showing `text` in the font of
 * `codec` (Latin-1 without one). Only the codes between the longest
 * unchanged leading and trailing runs are written anew; the stored bytes
 * and TJ numbers around them are kept (a TJ left with one string and no
 * number becomes a Tj). Right-to-left text of a logical-order codec is
 * given in logical order. Throws a sentence on failure.
 */
export function rewriteTextShowingOperation(
  decodedSource: string,
  operation: ContentStreamOperation,
  text: string,
  codec: FontTextCodec | undefined,
): string {
  const elements = readShownElements(operation, codec);
  const visual = codec?.rtlLogicalOrder && isPredominantlyRightToLeft(text) ? reverseRightToLeftOrder(text) : text;
  const segments = elements.flatMap((element) => (element.type === "string" ? element.segments : []));
  const original = shownElementsText(elements);
  const prefix = commonPrefixEnd(segments, visual);
  const reversedSegments = [...segments]
    .reverse()
    .map((segment) => ({ text: Array.from(segment.text).reverse().join("") }));
  const reversedRest = (from: string): string => Array.from(from).reverse().join("");
  const maxSuffix = Math.min(original.length, visual.length) - prefix;
  const suffix = Math.min(maxSuffix, commonPrefixEnd(reversedSegments, reversedRest(visual)));
  if (prefix === original.length && prefix === visual.length)
    return decodedSource.slice(operation.start, operation.end);
  const edit = {
    start: prefix,
    end: original.length - suffix,
    replacement: visual.slice(prefix, visual.length - suffix),
  };
  return rewriteShowOperationEdits(decodedSource, operation, codec, [edit]);
}
