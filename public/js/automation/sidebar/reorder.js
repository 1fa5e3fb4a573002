// Reordering steps by dragging their cards: a drop bar shows where the
// card lands (before the first other card whose middle lies below the
// pointer, else at the end); a drop rebuilds the workflow in the cards'
// order, renumbers the element badges and redraws.

import { getWorkflow, setWorkflow } from "./workflow.js";
import { stepsChanged } from "./step-store.js";
import { h } from "./dom.js";
import { updateStepBadges } from "../placement/remove.js";

const DRAG_TYPE = "text/plain";
const bound = new WeakSet();
let draggedId = null;

function dropBar(list) {
  let bar = list.querySelector(".step-drop-indicator");
  if (!bar) bar = h("div", { className: "step-drop-indicator" });
  return bar;
}

function removeMarks(list) {
  list.classList.remove("reordering");
  list.querySelector(".step-drop-indicator")?.remove();
  for (const card of list.querySelectorAll(".step-card.dragging")) card.classList.remove("dragging");
}

/** The card before which a card dropped at `clientY` lands, or null for the end. */
function cardAfter(list, clientY) {
  const others = [...list.querySelectorAll(".step-card:not(.dragging)")];
  return (
    others.find((card) => {
      const box = card.getBoundingClientRect();
      return clientY < box.top + box.height / 2;
    }) ?? null
  );
}

function onDragOver(event) {
  if (draggedId === null) return;
  event.preventDefault();
  const list = event.currentTarget;
  const before = cardAfter(list, event.clientY);
  const bar = dropBar(list);
  if (before) list.insertBefore(bar, before);
  else list.appendChild(bar);
}

function onDrop(event) {
  if (draggedId === null) return;
  event.preventDefault();
  const list = event.currentTarget;
  const bar = list.querySelector(".step-drop-indicator");
  const dragged = [...list.children].find((card) => card.dataset?.stepId === draggedId);
  if (bar && dragged) list.insertBefore(dragged, bar);
  const order = [...list.querySelectorAll(".step-card")].map((card) => card.dataset.stepId);
  const byId = new Map(getWorkflow().map((step) => [step.id, step]));
  const reordered = order.map((id) => byId.get(id)).filter(Boolean);
  // Steps without a card (none, unless the list is stale) keep their place at the end.
  for (const step of getWorkflow()) if (!reordered.includes(step)) reordered.push(step);
  draggedId = null;
  removeMarks(list);
  setWorkflow(reordered);
  updateStepBadges();
  stepsChanged();
}

/** Makes every card of `list` draggable by its header; the list's own handlers are attached once. */
export function setupStepReordering(list) {
  for (const card of list.querySelectorAll(".step-card")) {
    card.draggable = true;
    // A press in the configuration panel selects text in its fields instead of dragging the card.
    card.addEventListener("pointerdown", (event) => {
      card.draggable = !(event.target instanceof Element && event.target.closest(".step-config-panel"));
    });
    card.addEventListener("dragstart", (event) => {
      if (event.target !== card) return;
      draggedId = card.dataset.stepId;
      card.classList.add("dragging");
      list.classList.add("reordering");
      event.dataTransfer?.setData(DRAG_TYPE, draggedId);
      if (event.dataTransfer) event.dataTransfer.effectAllowed = "move";
    });
    card.addEventListener("dragend", () => {
      draggedId = null;
      removeMarks(list);
    });
  }
  if (bound.has(list)) return;
  bound.add(list);
  list.addEventListener("dragover", onDragOver);
  list.addEventListener("drop", onDrop);
}
