// The shared state of the element gestures: one drag, one resize and one
// rotation at a time, and the members of a multiple selection. Other
// modules read it to leave a running gesture alone.

export const gesture = {
  isDragging: false,
  dragTarget: null,
  dragOffsetX: 0,
  dragOffsetY: 0,
  wasDragging: false,
  multiSelectInitialPositions: new Map(),
  isResizing: false,
  resizeHandle: null,
  resizeElement: null,
  isRotating: false,
  initialAngle: 0,
  initialRotation: 0,
};

/** The nodes of the multiple selection (empty when there is none). */
export const selectedElements = [];

let boxDrawing = false;

/** True while a box is drawn on a page by dragging (the Field tool's box drawing). */
export function isBoxDrawing() {
  return boxDrawing;
}

export function setBoxDrawing(value) {
  boxDrawing = value === true;
}

/** True while a drag, resize or rotation runs. */
export function gestureRunning() {
  return gesture.isDragging || gesture.isResizing || gesture.isRotating;
}
