// The signature pad: a canvas of 536 × 200 CSS px whose backing store is at
// least 300/96 times that (about 300 dpi on any screen), and the strokes a
// pointer or a finger draws on it in the pad's base coordinates.

/** The pad's base size, CSS px. */
export const SIGNATURE_BASE_SIZE = Object.freeze({ width: 536, height: 200 });
/** The least backing scale: 300 dpi over the 96 CSS px of an inch. */
export const SIGNATURE_MIN_BACKING_SCALE = 300 / 96;
const INK = Object.freeze({ color: "#000000", width: 3 });

/** The pad's backing scale for a device pixel ratio: the ratio, never below 300/96. */
export function signatureBackingScale(ratio = globalThis.devicePixelRatio) {
  const value = Number(ratio);
  return Math.max(Number.isFinite(value) && value > 0 ? value : 1, SIGNATURE_MIN_BACKING_SCALE);
}

/** Sizes `canvas`'s backing store to base × scale and scales its context to match; answers {context, scale}. */
export function prepareSignatureCanvas(canvas) {
  const scale = signatureBackingScale();
  canvas.width = Math.round(SIGNATURE_BASE_SIZE.width * scale);
  canvas.height = Math.round(SIGNATURE_BASE_SIZE.height * scale);
  // The insert reads the pad's pixels back to trim them.
  const context = canvas.getContext("2d", { willReadFrequently: true });
  context.setTransform(scale, 0, 0, scale, 0, 0);
  Object.assign(context, {
    strokeStyle: INK.color,
    lineWidth: INK.width,
    lineCap: "round",
    lineJoin: "round",
    imageSmoothingEnabled: true,
    imageSmoothingQuality: "high",
  });
  return { context, scale };
}

/** Clears the whole pad, whatever its transform. */
export function clearSignaturePad(canvas) {
  const context = canvas?.getContext("2d");
  if (!context) return;
  context.save();
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.restore();
}

// The pointer's place in the pad's base coordinates (the shown size may differ).
function basePoint(canvas, clientX, clientY) {
  const rect = canvas.getBoundingClientRect();
  const sx = rect.width > 0 ? SIGNATURE_BASE_SIZE.width / rect.width : 1;
  const sy = rect.height > 0 ? SIGNATURE_BASE_SIZE.height / rect.height : 1;
  return { x: (clientX - rect.left) * sx, y: (clientY - rect.top) * sy };
}

/** Binds drawing on `canvas` with the mouse and with one finger. */
export function bindSignatureDrawing(canvas, context) {
  let last = null;
  const start = (x, y) => {
    last = basePoint(canvas, x, y);
  };
  const move = (x, y) => {
    if (!last) return;
    const point = basePoint(canvas, x, y);
    context.beginPath();
    context.moveTo(last.x, last.y);
    context.lineTo(point.x, point.y);
    context.stroke();
    last = point;
  };
  const end = () => {
    last = null;
  };
  canvas.addEventListener("mousedown", (event) => start(event.clientX, event.clientY));
  canvas.addEventListener("mousemove", (event) => move(event.clientX, event.clientY));
  canvas.addEventListener("mouseup", end);
  canvas.addEventListener("mouseout", end);
  const finger = (handler) => (event) => {
    event.preventDefault();
    const touch = event.touches[0];
    if (touch) handler(touch.clientX, touch.clientY);
  };
  canvas.addEventListener("touchstart", finger(start), { passive: false });
  canvas.addEventListener("touchmove", finger(move), { passive: false });
  canvas.addEventListener("touchend", end);
  canvas.addEventListener("touchcancel", end);
}
