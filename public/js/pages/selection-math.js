// Which thumbnails a click selects. Works on positions in view order, so it
// needs no DOM: the caller maps thumbnails to their indices and back.
// A leaf module: no DOM, no window.

/**
 * The selection after a click on the thumbnail at `clicked` (0-based view
 * position). `selected` is the set of selected positions, `anchor` the
 * anchor's position or null; `shift` and `toggle` (Ctrl or Cmd) tell the
 * keys held.
 * - plain click: only the clicked one, which becomes the anchor;
 * - Shift: the range from the anchor (else the clicked one) to the clicked
 *   one, replacing the selection, or added to it when `toggle` is held too;
 *   the anchor stays;
 * - toggle alone: the clicked one leaves or joins the selection; when the
 *   anchor leaves, any remaining selected position becomes the anchor
 *   (the lowest), or none.
 * Answers {selected: Set of positions, anchor: position or null}.
 */
export function selectionAfterClick({ selected = new Set(), anchor = null, clicked, shift = false, toggle = false }) {
  if (shift) {
    const from = anchor ?? clicked;
    const next = toggle ? new Set(selected) : new Set();
    for (const index of rangeBetween(from, clicked)) next.add(index);
    return { selected: next, anchor: from };
  }
  if (toggle) {
    const next = new Set(selected);
    if (!next.has(clicked)) {
      next.add(clicked);
      return { selected: next, anchor: clicked };
    }
    next.delete(clicked);
    const remaining = [...next].sort((a, b) => a - b);
    return { selected: next, anchor: anchor === clicked || !next.has(anchor) ? (remaining[0] ?? null) : anchor };
  }
  return { selected: new Set([clicked]), anchor: clicked };
}

/** The positions from `a` to `b` inclusive, in ascending order, whichever is larger. */
export function rangeBetween(a, b) {
  const low = Math.min(a, b);
  const high = Math.max(a, b);
  return Array.from({ length: high - low + 1 }, (_, offset) => low + offset);
}

/**
 * The visible page numbers a page deletion removes, highest first, each
 * once: the selected ones, else the last clicked one (null for none).
 * Numbers that are not positive whole numbers are dropped.
 */
export function pagesToDelete(selectedNumbers, lastClickedNumber = null) {
  const chosen = selectedNumbers.length > 0 ? selectedNumbers : [lastClickedNumber];
  const valid = chosen.filter((n) => Number.isInteger(n) && n >= 1);
  return [...new Set(valid)].sort((a, b) => b - a);
}

/**
 * The visible page to select after deleting `deleted` (visible numbers)
 * when `remaining` pages are left: the lowest deleted number, else the new
 * last page, else 1; null when no page is left.
 */
export function pageAfterDeletion(deleted, remaining) {
  if (remaining < 1) return null;
  const lowest = deleted.length > 0 ? Math.min(...deleted) : 1;
  return Math.max(1, Math.min(lowest, remaining));
}
