// The run's progress overlay: a dimmed, blurred backdrop over the whole
// window with a centred box holding the title, a progress bar and a message.

const OVERLAY_ID = "template-progress-overlay";

/** Removes any earlier overlay and shows a new one titled `title`, reading "Preparing...". */
export function showProgressOverlay(title) {
  hideProgressOverlay();
  const overlay = document.createElement("div");
  overlay.id = OVERLAY_ID;
  overlay.className = "template-progress-overlay";
  overlay.setAttribute("role", "status");
  const box = document.createElement("div");
  box.className = "template-progress-box";
  const heading = document.createElement("div");
  heading.className = "template-progress-title";
  heading.textContent = String(title ?? "");
  const bar = document.createElement("div");
  bar.className = "template-progress-bar";
  const fill = document.createElement("div");
  fill.id = "progress-bar-fill";
  fill.className = "template-progress-fill";
  fill.style.width = "0%";
  bar.append(fill);
  const text = document.createElement("div");
  text.id = "progress-text";
  text.className = "template-progress-text";
  text.textContent = "Preparing...";
  box.append(heading, bar, text);
  overlay.append(box);
  document.body.append(overlay);
  return overlay;
}

/** Sets the bar to `current` of `total` and the message (by default "Processing <current> of <total>..."). */
export function updateProgress(current, total, message) {
  const fill = document.getElementById("progress-bar-fill");
  const share = total > 0 ? Math.min(1, Math.max(0, current / total)) : 0;
  if (fill) fill.style.width = `${share * 100}%`;
  const text = document.getElementById("progress-text");
  if (text) text.textContent = message || `Processing ${current} of ${total}...`;
}

/** Removes the overlay when shown. */
export function hideProgressOverlay() {
  document.getElementById(OVERLAY_ID)?.remove();
}
