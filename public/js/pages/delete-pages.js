// Deleting pages from the thumbnail pane. The page box, its thumbnail and
// the page's records go; the loaded bytes keep the page, so undo can bring
// it back. Deleting the last page closes the document, which asks first
// while there are unsaved changes.

import { getHasUnsavedChanges, markDocumentChanged } from "../elements/editor-state.js";
import { removePageEntries } from "../elements/element-maps.js";
import { pageBoxByOriginal } from "../render/page-lookup.js";
import { observePageVisibility } from "../view/current-page.js";
import { hooks } from "../wiring/hooks.js";
import { clearSelection, forgetThumbnail, pane, thumbnailByVisible } from "./pane-state.js";
import { setPreviewPanePinned } from "./pane-visibility.js";
import { updatePageNumbering } from "./page-order.js";
import { pageAfterDeletion, pagesToDelete } from "./selection-math.js";
import { selectPreviewPageByNum, setCurrentPageNumber } from "./selection.js";

export const LAST_PAGE_QUESTION =
  "Deleting the last page closes the document and discards your unsaved changes. Are you sure?";

// Closing the document drops every edit: the user confirms first when
// there is anything to lose.
function mayCloseDocument() {
  return !getHasUnsavedChanges() || window.confirm(LAST_PAGE_QUESTION) === true;
}

function settleFocus(keepPreviewFocus) {
  if (keepPreviewFocus) {
    pane.lastFocusArea = "preview";
    return;
  }
  pane.lastClickedPreviewItem = null;
  pane.lastFocusArea = "canvas";
  clearSelection();
  setPreviewPanePinned(false);
}

/**
 * Deletes visible page `pageNum`: its page box, its thumbnail and its
 * entries in the element maps (its OCR blocks stay, no output page reads
 * them). Takes an undo snapshot first. Options: `keepPreviewFocus` (the
 * pane keeps the focus area and stays pinned), `suppressSelection` (select
 * no thumbnail afterwards), `confirmed` (the caller already asked about
 * closing the document). Deleting the only page returns to the start
 * screen. Answers true when a page was deleted, false when there is no
 * such page or the user kept the last page.
 */
export function deletePageDirectly(
  pageNum,
  { keepPreviewFocus = false, suppressSelection = false, confirmed = false } = {},
) {
  const item = thumbnailByVisible(Number(pageNum));
  if (!item) return false;
  const isLast = pane.previewItems.length === 1;
  if (isLast && !confirmed && !mayCloseDocument()) return false;
  hooks.saveUndoState();
  const original = Number(item.dataset.originalPage);
  pageBoxByOriginal(original)?.remove();
  item.remove();
  forgetThumbnail(item);
  removePageEntries(original);
  settleFocus(keepPreviewFocus);
  if (pane.previewItems.length === 0) {
    hooks.resetEditor();
    return true;
  }
  updatePageNumbering();
  const current = Math.max(1, Math.min(Number(pageNum), pane.previewItems.length));
  setCurrentPageNumber(current);
  if (!suppressSelection) selectPreviewPageByNum(current, { keepPreviewFocus });
  markDocumentChanged();
  observePageVisibility();
  return true;
}

/**
 * Deletes the selected pages (else the last clicked one), highest first,
 * each with its own undo snapshot, keeping the pane's focus. Afterwards
 * the page at the lowest deleted number is selected and shown. Answers the
 * number of pages deleted.
 */
export function deleteSelectedPreviewPages() {
  const selected = [...pane.selected].map((item) => Number(item.dataset.pageNum));
  const lastClicked = pane.lastClickedPreviewItem?.isConnected
    ? Number(pane.lastClickedPreviewItem.dataset.pageNum)
    : null;
  const pages = pagesToDelete(selected, lastClicked);
  if (pages.length === 0) return 0;
  const closesDocument = pages.length >= pane.previewItems.length;
  if (closesDocument && !mayCloseDocument()) return 0;
  let deleted = 0;
  for (const pageNum of pages) {
    const options = { keepPreviewFocus: true, suppressSelection: true, confirmed: closesDocument };
    if (deletePageDirectly(pageNum, options)) deleted += 1;
  }
  const next = pageAfterDeletion(pages, pane.previewItems.length);
  if (next !== null) selectPreviewPageByNum(next, { keepPreviewFocus: true });
  return deleted;
}
