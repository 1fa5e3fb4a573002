// Resize handles of pictures, signatures, drawings, redaction boxes and
// form fields: each kind's formula (resize-rules.js) driven by the shared
// resize gesture, and the record written in base px when it ends.

import { REDACT_MIN_BASE_SIZE } from "../elements/records.js";
import { applyBox, currentZoom, styleBox } from "./element-dom.js";
import {
  EIGHT_HANDLES,
  SIX_HANDLES,
  createHandleSet,
  updateBlackBoxHandles,
  updateHandles,
  updateInputBoxHandles,
} from "./handles.js";
import { resizeBlackBox, resizeInputBox, resizeKeepingAspect } from "./resize-rules.js";
import { runResizeGesture } from "./resize-gesture.js";
import { updateElementPosition } from "./write-back.js";

function renderedStart(node) {
  const box = styleBox(node);
  return { ...box, width: node.offsetWidth || box.width, height: node.offsetHeight || box.height };
}

const PICTURE_KIND = {
  start: renderedStart,
  move(node, start, dx, dy, handle) {
    applyBox(node, resizeKeepingAspect(start, handle, dx));
    updateHandles(node);
  },
  stop(node) {
    updateElementPosition(node);
    updateHandles(node);
  },
};

const BLACK_BOX_KIND = {
  start: (node) => styleBox(node),
  move(node, start, dx, dy, handle) {
    applyBox(node, resizeBlackBox(start, handle, dx, dy, REDACT_MIN_BASE_SIZE * currentZoom()));
    updateBlackBoxHandles(node);
  },
  stop(node) {
    updateElementPosition(node);
    updateBlackBoxHandles(node);
  },
};

const INPUT_BOX_KIND = {
  start: (node) => styleBox(node),
  move(node, start, dx, dy, handle) {
    applyBox(node, resizeInputBox(start, handle, dx, dy));
    updateInputBoxHandles(node);
  },
  stop(node) {
    updateElementPosition(node);
    updateInputBoxHandles(node);
  },
};

function pressWith(kind) {
  return (event, node, handle) => runResizeGesture(node, handle, event, kind);
}

/** The six handles of a picture, signature, freehand image or drawing; corners keep the aspect ratio. */
export function createResizeHandles(node) {
  const handles = createHandleSet(node, SIX_HANDLES, { onPress: pressWith(PICTURE_KIND) });
  updateHandles(node);
  return handles;
}

/** The eight handles of a redaction box (class `redact-resize-handle` too); no side below 8 base px. */
export function createBlackBoxResizeHandles(node) {
  const handles = createHandleSet(node, EIGHT_HANDLES, {
    extraClass: "redact-resize-handle",
    onPress: pressWith(BLACK_BOX_KIND),
  });
  updateBlackBoxHandles(node);
  return handles;
}

/** The six handles of a form field; corners scale both sides by the drag's diagonal. */
export function createInputBoxResizeHandles(node) {
  const handles = createHandleSet(node, SIX_HANDLES, { onPress: pressWith(INPUT_BOX_KIND) });
  updateInputBoxHandles(node);
  return handles;
}
