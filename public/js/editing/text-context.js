// Whether a key press belongs to typing: the event's target, the focused
// node or the node holding the text selection's anchor is a text area, an
// input or editable content. Works on anything shaped like a DOM node, so
// it is tested without a page.

const TEXT_NODE = 3;
const FIELD_TAGS = new Set(["TEXTAREA", "INPUT"]);

function elementOf(node) {
  if (!node) return null;
  return node.nodeType === TEXT_NODE ? (node.parentElement ?? null) : node;
}

/** True when `node` (or its parent, for a text node) is a text area or input. */
export function isTextField(node) {
  const element = elementOf(node);
  return FIELD_TAGS.has(String(element?.tagName ?? "").toUpperCase());
}

/** True when `node` is a text field, editable content, or lies inside an element marked contenteditable "true". */
export function isEditableNode(node) {
  const element = elementOf(node);
  if (!element) return false;
  if (isTextField(element) || element.isContentEditable === true) return true;
  return typeof element.closest === "function" && element.closest('[contenteditable="true"]') != null;
}

/**
 * True when typing is under way: `target`, the focused node or the node
 * holding the selection's anchor is editable (`isEditableNode`). In the
 * page the last two come from the document; tests pass them.
 */
export function isTextEditingContext(
  target,
  {
    activeElement = globalThis.document?.activeElement,
    selectionAnchor = globalThis.getSelection?.()?.anchorNode,
  } = {},
) {
  return [target, activeElement, selectionAnchor].some(isEditableNode);
}

/** True when a text area or input has the focus or is the event's target. */
export function isFieldFocused(target, activeElement = globalThis.document?.activeElement) {
  return isTextField(target) || isTextField(activeElement);
}

/** True when `selection` is not collapsed and its text is not empty after trimming. */
export function hasUserTextSelection(selection = globalThis.getSelection?.()) {
  if (!selection || selection.isCollapsed) return false;
  return String(selection.toString()).trim() !== "";
}
