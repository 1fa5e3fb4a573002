// A Comment step's comment placed by a click: the comment appears at once
// (enlarged, with "..." as its text) and the comment dialog opens on it a
// moment later; applying the dialog gives it its author and text and ties
// it to the step, cancelling or closing the dialog takes it away again.

import { markDocumentChanged } from "../../elements/editor-state.js";
import { elementMaps } from "../../elements/element-maps.js";
import { generateId } from "../../elements/ids.js";
import { takeUndoSnapshot } from "../../interaction/element-dom.js";
import { createCommentIndicator, openDialogForPlacedComment } from "../../tools/page-tools/comments.js";
import { exitCommentPlacementMode } from "./capture-modes.js";
import { elementIdsOf, findStep, redrawWorkflowList } from "./workflow-access.js";
import {
  getAutomationCommentStepId,
  getPendingAutomationComment,
  setPendingAutomationComment,
} from "../../state/automation-state.js";

const DIALOG_DELAY_MS = 250;
const PENDING_TEXT = "...";
const ENLARGE = " scale(1.2)";
const ENLARGE_TRANSITION = "transform 0.2s";

function commentList(page) {
  if (!Array.isArray(elementMaps.comments.get(page))) elementMaps.comments.set(page, []);
  return elementMaps.comments.get(page);
}

function discardPending(pending) {
  const list = elementMaps.comments.get(pending.pageNum);
  if (Array.isArray(list)) {
    const index = list.indexOf(pending.comment);
    if (index >= 0) list.splice(index, 1);
  }
  pending.indicator?.remove();
}

function applyPending(pending, author, text) {
  Object.assign(pending.comment, { author, text });
  if (pending.indicator) pending.indicator.title = `${author}: ${text}`;
  const step = findStep(pending.stepId);
  if (step) elementIdsOf(step).push(String(pending.commentId));
  else discardPending(pending);
  redrawWorkflowList();
  markDocumentChanged();
}

function settle(pending, finish) {
  if (getPendingAutomationComment() !== pending) return;
  setPendingAutomationComment(null);
  finish();
}

/**
 * The page click of comment placement (original page `page`, point `x`,
 * `y` in base px): leaves the mode, places the step's new comment and
 * opens the comment dialog on it after 250 ms. Answers true when it placed
 * a comment, false when no comment placement is pending.
 */
export function handleAutomationCommentClick(page, x, y) {
  const stepId = getAutomationCommentStepId();
  if (!stepId) return false;
  exitCommentPlacementMode();
  if (!findStep(stepId)) return false;
  takeUndoSnapshot();
  const comment = {
    id: generateId(),
    x,
    y,
    author: "",
    text: PENDING_TEXT,
    color: [1, 1, 0],
    automationStepId: stepId,
  };
  commentList(page).push(comment);
  const indicator = createCommentIndicator(page, comment) ?? null;
  if (indicator) {
    indicator.dataset.automationStepId = stepId;
    // Enlarged on top of the turn that keeps it upright on a rotated page.
    indicator.style.transition = ENLARGE_TRANSITION;
    indicator.style.transform = `${indicator.style.transform}${ENLARGE}`.trim();
  }
  const pending = { stepId, pageNum: page, commentId: comment.id, comment, indicator };
  setPendingAutomationComment(pending);
  setTimeout(() => {
    if (getPendingAutomationComment() !== pending) return;
    openDialogForPlacedComment({
      onApply: (author, text) => settle(pending, () => applyPending(pending, author, text)),
      onCancel: () => settle(pending, () => discardPending(pending)),
    });
  }, DIALOG_DELAY_MS);
  return true;
}
