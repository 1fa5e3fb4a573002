// Lining up a page's show operations with pdf.js's text items by their
// text alone, whitespace ignored: groups of consecutive operations and
// consecutive items that spell the same text, grown from the start of the
// page until every required item and operation has been grouped.

import type { RedactionShowOperation } from "./content-analysis";
import { quoteShownText } from "./content-analysis";
import type { PageTextItem } from "./text-item-quads";

/** Consecutive show operations and consecutive items spelling the same text. */
export interface TextItemGroup {
  showIndexes: number[];
  itemIndexes: number[];
}

const WHITESPACE = /\s+/gu;

function stripWhitespace(text: string): string {
  return text.replace(WHITESPACE, "");
}

/** One side of a growing group: its elements' texts without whitespace, accumulated. */
class GroupSide {
  text = "";

  constructor(
    private readonly texts: readonly string[],
    public next: number,
  ) {}

  hasNext(): boolean {
    return this.next < this.texts.length;
  }

  /** Takes the next element; answers the length its text had before. */
  take(): number {
    const before = this.text.length;
    this.text += this.texts[this.next];
    this.next += 1;
    return before;
  }
}

/** True when the characters `side` added from `from` agree with `other` where both have text. */
function agrees(side: GroupSide, other: GroupSide, from: number): boolean {
  const end = Math.min(side.text.length, other.text.length);
  for (let index = from; index < end; index += 1) {
    if (side.text.charCodeAt(index) !== other.text.charCodeAt(index)) return false;
  }
  return true;
}

function mismatch(firstShow: number, shows: GroupSide, firstItem: number, items: GroupSide): string {
  return (
    `zez-aduz redaction could not align text near show op ${firstShow + 1} (${quoteShownText(shows.text)}) and` +
    ` text item ${firstItem + 1} (${quoteShownText(items.text)}).`
  );
}

/**
 * Groups show operations with text items in page order. A group starts
 * with one operation and one item; then the side whose text (whitespace
 * removed) is not longer takes its next element, the operations on a tie,
 * until both texts are equal and not empty. Grouping stops once every index
 * of `requiredItemIndexes` and `requiredShowIndexes` is in a group. Answers
 * the groups, or a sentence when texts part ways, when a side runs out
 * while its text is the shorter, or when required elements remain after
 * one side is spent (whitespace-only elements at the end do not count).
 */
export function alignTextShowOperationsToItems(
  showOperations: readonly RedactionShowOperation[],
  textItems: readonly PageTextItem[],
  requiredItemIndexes: ReadonlySet<number>,
  requiredShowIndexes: ReadonlySet<number> = new Set(),
): TextItemGroup[] | string {
  const showTexts = showOperations.map((show) => stripWhitespace(show.text));
  const itemTexts = textItems.map((item) => stripWhitespace(item.text));
  const requiredItems = new Set(requiredItemIndexes);
  const requiredShows = new Set(requiredShowIndexes);
  const groups: TextItemGroup[] = [];
  let nextShow = 0;
  let nextItem = 0;
  while (
    (requiredItems.size > 0 || requiredShows.size > 0) &&
    nextShow < showTexts.length &&
    nextItem < itemTexts.length
  ) {
    const shows = new GroupSide(showTexts, nextShow);
    const items = new GroupSide(itemTexts, nextItem);
    const [firstShow, firstItem] = [nextShow, nextItem];
    agrees(shows, items, shows.take());
    if (!agrees(items, shows, items.take())) return mismatch(firstShow, shows, firstItem, items);
    while (shows.text.length !== items.text.length || shows.text === "") {
      const showTurn = shows.text.length <= items.text.length;
      const [side, other] = showTurn ? [shows, items] : [items, shows];
      const taker = side.hasNext() ? side : shows.text === items.text && other.hasNext() ? other : undefined;
      // Only whitespace is left on both sides: the trailing check below decides.
      if (!taker && shows.text === "" && items.text === "") break;
      if (!taker) return mismatch(firstShow, shows, firstItem, items);
      if (!agrees(taker, taker === shows ? items : shows, taker.take()))
        return mismatch(firstShow, shows, firstItem, items);
    }
    if (shows.text === "") break;
    const group = {
      showIndexes: Array.from({ length: shows.next - firstShow }, (_, offset) => firstShow + offset),
      itemIndexes: Array.from({ length: items.next - firstItem }, (_, offset) => firstItem + offset),
    };
    group.showIndexes.forEach((index) => requiredShows.delete(index));
    group.itemIndexes.forEach((index) => requiredItems.delete(index));
    groups.push(group);
    [nextShow, nextItem] = [shows.next, items.next];
  }
  if (requiredItems.size === 0 && requiredShows.size === 0) return groups;
  let restShow = nextShow;
  let restItem = nextItem;
  while (restShow < showTexts.length && showTexts[restShow] === "") restShow += 1;
  while (restItem < itemTexts.length && itemTexts[restItem] === "") restItem += 1;
  if (restShow < showTexts.length || restItem < itemTexts.length) {
    return (
      `zez-aduz redaction exhausted alignment early: matched ${nextShow}/${showTexts.length} show operations and` +
      ` ${nextItem}/${itemTexts.length} text items.`
    );
  }
  return groups;
}
