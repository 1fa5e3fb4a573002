// The regions of a page in which tables are looked for: each column of a
// multi-column stretch of the page, and each run of bands read as one
// column, as the Word export's layout finds them. A table inside one column
// is then never mixed with the text of the column beside it, and lines of
// two columns of running text never line up as a table's rows.

import { pageLayout, regionOf, type LayoutItem } from "./docx-columns";
import type { TextItemLike } from "./table-rows";

/** The region number of each text item (blank ones included), and how many regions there are. */
export function tableRegions(items: readonly unknown[]): { regionOfItem: number[]; count: number } {
  const layoutItems: Array<LayoutItem & { index: number }> = [];
  items.forEach((candidate, index) => {
    const item = candidate as TextItemLike;
    if (typeof item?.str !== "string" || item.str.trim() === "" || !item.transform) return;
    const t = Array.from(item.transform, Number);
    layoutItems.push({
      text: item.str,
      x: t[4],
      // Top down, as the layout reads a page.
      y: -t[5],
      width: Number(item.width) || 0,
      fontSize: Math.max(Math.hypot(t[0], t[1]), Math.hypot(t[2], t[3])),
      index,
    });
  });
  const layout = pageLayout(layoutItems);
  // Bands read as one column in a row form one region; each column of the others is a region.
  const firstRegion: number[] = [];
  let next = 0;
  layout.spanning.forEach((spanning, band) => {
    if (spanning && band > 0 && layout.spanning[band - 1]) firstRegion.push(firstRegion[band - 1]);
    else {
      firstRegion.push(next);
      next += spanning ? 1 : layout.bandGutters[band].length + 1;
    }
  });
  const regionOfItem = items.map(() => 0);
  for (const item of layoutItems) {
    const { band, column } = regionOf(layout, item.x, item.y, item.width);
    regionOfItem[item.index] = (firstRegion[band] ?? 0) + (layout.spanning[band] ? 0 : column);
  }
  return { regionOfItem, count: Math.max(1, next) };
}
