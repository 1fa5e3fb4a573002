// Which characters of pdf.js's text items lie under the boxes, for pages
// whose glyph positions are unknown: an item wholly inside a box is blanked
// whole; otherwise every character whose approximate quad meets a box with
// positive area is. Also the check that text near a box can be read at
// all, and the same character test over the redacted file's items.

import { hasGlyphLayout, type RedactionShowOperation } from "./content-analysis";
import { type PdfRect, quadBounds, quadIntersectsRects } from "./coverage";
import { approximateCharacterQuads, type PageTextItem } from "./text-item-quads";

/** What happens to one text item: its text with the covered characters as spaces. */
export interface TextItemRedactionPlan {
  replacementText: string;
  intersects: boolean;
  fullyCovered: boolean;
  partiallyCovered: boolean;
}

export const UNREADABLE_TEXT_SENTENCE =
  "text near a redaction box uses a font whose text zez-aduz cannot read (for example a" +
  " legacy CJK encoding without embedded data), so it cannot be removed safely. Flatten the page first, or cover the" +
  " text another way.";

// An item counts as wholly covered inside a box widened this much.
const FULL_COVER_MARGIN = 0.501;
const WHITESPACE = /^\s$/u;
const NON_WHITESPACE = /\S/u;

function liesWithinWidened(rect: PdfRect, box: PdfRect, margin: number): boolean {
  return (
    rect.left >= box.left - margin &&
    rect.right <= box.right + margin &&
    rect.bottom >= box.bottom - margin &&
    rect.top <= box.top + margin
  );
}

function rectsOverlap(first: PdfRect, second: PdfRect): boolean {
  return (
    Math.min(first.right, second.right) > Math.max(first.left, second.left) &&
    Math.min(first.top, second.top) > Math.max(first.bottom, second.bottom)
  );
}

/** The item's characters with every non-whitespace one whose approximate quad meets a box made a space. */
function blankCoveredCharacters(item: PageTextItem, targetRects: readonly PdfRect[]): string {
  const quads = approximateCharacterQuads(item.text, item.quad);
  return Array.from(item.text)
    .map((character, index) =>
      !WHITESPACE.test(character) && quadIntersectsRects(quads[index], targetRects) ? " " : character,
    )
    .join("");
}

/**
 * The item's plan: untouched when its quad meets no box; fully covered
 * (every non-whitespace character a space) when it lies wholly inside one
 * box widened by 0.501; otherwise partly covered when at least one
 * non-whitespace character's approximate quad meets a box with positive
 * area (those become spaces), else left alone.
 */
export function buildTextItemRedactionPlan(item: PageTextItem, targetRects: readonly PdfRect[]): TextItemRedactionPlan {
  const untouched = { replacementText: item.text, intersects: false, fullyCovered: false, partiallyCovered: false };
  if (!quadIntersectsRects(item.quad, targetRects)) return untouched;
  if (targetRects.some((box) => liesWithinWidened(item.rect, box, FULL_COVER_MARGIN))) {
    const blanked = Array.from(item.text)
      .map((character) => (WHITESPACE.test(character) ? character : " "))
      .join("");
    return { replacementText: blanked, intersects: true, fullyCovered: true, partiallyCovered: false };
  }
  const replacementText = blankCoveredCharacters(item, targetRects);
  return { replacementText, intersects: true, fullyCovered: false, partiallyCovered: replacementText !== item.text };
}

/** Indexes of the show operations without glyphs whose extent estimate meets a box. */
export function unplacedShowOperationsUnderBoxes(
  showOperations: readonly RedactionShowOperation[],
  targetRects: readonly PdfRect[],
): number[] {
  return showOperations.flatMap((show, index) =>
    !hasGlyphLayout(show) && show.approxQuad && quadIntersectsRects(show.approxQuad, targetRects) ? [index] : [],
  );
}

/**
 * The unreadable-text sentence when a show operation without glyphs whose
 * extent estimate meets a box shows no text through its font, or overlaps
 * no text item holding a non-whitespace character; undefined otherwise.
 * Whether each such operation also aligns with the items is checked when
 * the items are aligned.
 */
export function findUnreadableTextUnderBoxes(
  showOperations: readonly RedactionShowOperation[],
  textItems: readonly PageTextItem[],
  targetRects: readonly PdfRect[],
): string | undefined {
  const readable = textItems.filter((item) => NON_WHITESPACE.test(item.text));
  for (const index of unplacedShowOperationsUnderBoxes(showOperations, targetRects)) {
    const show = showOperations[index];
    const extent = quadBounds(show.approxQuad!);
    if (show.text === "" || !readable.some((item) => rectsOverlap(extent, item.rect))) return UNREADABLE_TEXT_SENTENCE;
  }
  return undefined;
}

/**
 * The first text item of a redacted page that still shows a non-whitespace
 * character under a box: one wholly inside a box widened by 0.501, or one
 * with a character whose approximate quad meets a box with positive area.
 */
export function findTextItemStillUnderBoxes(
  textItems: readonly PageTextItem[],
  targetRects: readonly PdfRect[],
): PageTextItem | undefined {
  return textItems.find((item) => {
    if (!NON_WHITESPACE.test(item.text)) return false;
    const plan = buildTextItemRedactionPlan(item, targetRects);
    return plan.partiallyCovered || (plan.fullyCovered && NON_WHITESPACE.test(item.text));
  });
}
