// Sticky-note comments: the Comment button's placement mode with its
// banner, the click on a page that opens the dialog, the dialog's add and
// edit paths, and the indicator each comment shows on its page.

import { elementMaps } from "../../elements/element-maps.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { createCommentRecord } from "../../elements/records.js";
import { makeElementDraggable, wasDraggingRecently } from "../../interaction/drag.js";
import { pageBoxByOriginal } from "../../render/page-lookup.js";
import { getCurrentZoom } from "../../state/view-state.js";
import { isModeOn, resetModes, setMode } from "../modes/index.js";
import { byId, byIdOrNull, queryOrNull } from "../../dom.js";

const SVG_NS = "http://www.w3.org/2000/svg";
const BUTTON_ID = "comment-mode";
const CURSOR_CLASS = "comment-mode-cursor";
const INDICATOR_SIZE = 24;
const ADD_LABEL = "Add Comment";
const EDIT_TITLE = "Edit Comment";
const SAVE_LABEL = "Save Comment";

// `placed`: {onApply, onCancel} while the dialog edits a comment another feature placed.
const state = { pending: null, editing: null, placed: null };

const pageArea = () => document.querySelector(".pdf-main-container");

function bubbleIcon() {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("aria-hidden", "true");
  const path = document.createElementNS(SVG_NS, "path");
  path.setAttribute("d", "M4 4h16v11H8l-4 4z");
  path.setAttribute("fill", "none");
  path.setAttribute("stroke", "currentColor");
  path.setAttribute("stroke-width", "2");
  path.setAttribute("stroke-linejoin", "round");
  svg.appendChild(path);
  return svg;
}

/** Turns comment mode off: button unlit, the comment cursor and the banner gone. */
export function leaveCommentMode() {
  setMode("isCommentMode", false);
  byIdOrNull(BUTTON_ID)?.classList.remove("active");
  pageArea()?.classList.remove(CURSOR_CLASS);
  byId("comment-banner").hidden = true;
}

function resetDialog() {
  byId("comment-author", HTMLInputElement).value = "";
  byId("comment-text", HTMLTextAreaElement).value = "";
  byId("comment-modal-title").textContent = ADD_LABEL;
  byId("comment-apply").textContent = ADD_LABEL;
  byId("comment-modal").style.display = "none";
}

function openDialog(record = null) {
  state.editing = record;
  byId("comment-author", HTMLInputElement).value = record?.author ?? "";
  byId("comment-text", HTMLTextAreaElement).value = record?.text ?? "";
  byId("comment-modal-title").textContent = record ? EDIT_TITLE : ADD_LABEL;
  byId("comment-apply").textContent = record ? SAVE_LABEL : ADD_LABEL;
  byId("comment-modal").style.display = "block";
  byId("comment-text", HTMLTextAreaElement).focus();
}

function tooltip(record) {
  return `${record.author}: ${record.text}`;
}

/**
 * The indicator of `record` in the page box of original page `pageNum`,
 * placed at the record's point times the zoom and kept upright against the
 * page's turn; a click opens the dialog to edit it, a drag moves it with
 * its record. Nothing when that page box is absent.
 */
export function createCommentIndicator(pageNum, record) {
  const box = pageBoxByOriginal(pageNum, document);
  if (!box) return undefined;
  const zoom = getCurrentZoom() || 1;
  const indicator = document.createElement("div");
  indicator.className = "comment-indicator";
  indicator.dataset.commentId = record.id;
  indicator.title = tooltip(record);
  const rotation = Number(elementMaps.pageRotations.get(pageNum)) || 0;
  Object.assign(indicator.style, {
    left: `${record.x * zoom}px`,
    top: `${record.y * zoom}px`,
    width: `${INDICATOR_SIZE * zoom}px`,
    height: `${INDICATOR_SIZE * zoom}px`,
    transform: rotation ? `rotate(${-rotation}deg)` : "",
  });
  indicator.appendChild(bubbleIcon());
  indicator.addEventListener("click", (event) => {
    event.stopPropagation();
    if (wasDraggingRecently()) return;
    openDialog(record);
  });
  box.appendChild(indicator);
  makeElementDraggable(indicator);
  return indicator;
}

function onPageClick(event, box) {
  if (!isModeOn("isCommentMode")) return;
  if (event.target.closest(".comment-indicator")) return;
  const zoom = getCurrentZoom() || 1;
  const corner = box.getBoundingClientRect();
  state.pending = {
    page: Number(box.dataset.originalPage),
    x: (event.clientX - corner.left) / zoom,
    y: (event.clientY - corner.top) / zoom,
  };
  byId("comment-banner").hidden = true;
  openDialog();
}

/** Attaches the placement click to page box `box`. */
export function attachCommentPlacement(box) {
  box.addEventListener("click", (event) => onPageClick(event, box));
}

function apply() {
  const author = byId("comment-author", HTMLInputElement).value.trim() || "Anonymous";
  const text = byId("comment-text", HTMLTextAreaElement).value;
  if (text.trim() === "") {
    window.alert("Please enter a comment.");
    return;
  }
  if (state.placed) {
    const { onApply } = state.placed;
    state.placed = null;
    resetDialog();
    onApply(author, text);
    return;
  }
  if (state.editing) {
    Object.assign(state.editing, { author, text });
    const node = queryOrNull(`.comment-indicator[data-comment-id="${CSS.escape(String(state.editing.id))}"]`);
    if (node) node.title = tooltip(state.editing);
    state.editing = null;
    markDocumentChanged();
    resetDialog();
    return;
  }
  if (!state.pending) return resetDialog();
  const { page, x, y } = state.pending;
  const record = createCommentRecord({ x, y, author, text });
  const list = elementMaps.comments.get(page) ?? [];
  list.push(record);
  elementMaps.comments.set(page, list);
  createCommentIndicator(page, record);
  markDocumentChanged();
  state.pending = null;
  resetDialog();
  leaveCommentMode();
}

// Closing the dialog without applying hands a placed comment back to its feature.
function dropPlaced() {
  const placed = state.placed;
  state.placed = null;
  placed?.onCancel();
}

/**
 * Opens the dialog, empty and as for a new comment, for a comment that
 * another feature has already placed: Add hands the author ("Anonymous"
 * when blank) and the text to `onApply(author, text)`; Cancel or the
 * close button call `onCancel()`.
 */
export function openDialogForPlacedComment({ onApply, onCancel }) {
  dropPlaced();
  state.pending = null;
  openDialog();
  state.placed = { onApply, onCancel };
}

/** Binds the Comment button, the banner's cancel and the dialog. */
export function bindComments() {
  byId(BUTTON_ID).addEventListener("click", () => {
    resetModes();
    setMode("isCommentMode", true);
    byId(BUTTON_ID).classList.add("active");
    byId("comment-banner").hidden = false;
    pageArea()?.classList.add(CURSOR_CLASS);
  });
  byId("comment-banner-cancel").addEventListener("click", leaveCommentMode);
  byId("comment-apply").addEventListener("click", () => apply());
  byId("comment-cancel").addEventListener("click", () => {
    state.editing = null;
    state.pending = null;
    resetDialog();
    dropPlaced();
  });
  byId("close-comment").addEventListener("click", () => {
    state.editing = null;
    resetDialog();
    dropPlaced();
  });
}
