// Showing a tool's picker next to its toolbar button: below the button, or
// centred above the toolbar in the narrow layout; a click outside the
// picker and the button hides it. Pickers are shown by the class `visible`.

const SHOWN = "visible";
const NARROW_LAYOUT = "(max-width: 768px)";
const GAP = 4;

/** Shows `picker` below `button` (centred above the toolbar while the window is at most 768 px wide). */
export function showPickerAt(picker, button) {
  if (!picker) return;
  picker.classList.add(SHOWN);
  picker.style.position = "fixed";
  const narrow = window.matchMedia(NARROW_LAYOUT).matches;
  const toolbar = document.querySelector(".toolbar")?.getBoundingClientRect();
  const anchor = button?.getBoundingClientRect();
  const size = picker.getBoundingClientRect();
  if (narrow && toolbar) {
    picker.style.left = `${Math.max(0, (window.innerWidth - size.width) / 2)}px`;
    picker.style.top = `${Math.max(0, toolbar.top - size.height - GAP)}px`;
  } else if (anchor && anchor.width > 0) {
    picker.style.left = `${Math.max(0, Math.min(anchor.left, window.innerWidth - size.width))}px`;
    picker.style.top = `${anchor.bottom + GAP}px`;
  }
}

/** Hides `picker`. */
export function hidePicker(picker) {
  picker?.classList.remove(SHOWN);
}

/** True while `picker` is shown. */
export function isPickerShown(picker) {
  return Boolean(picker?.classList.contains(SHOWN));
}

/**
 * Hides `picker` on any click outside it and outside the nodes matched by
 * `keepSelector` (its button, the toolbar menus).
 */
export function hidePickerOnOutsideClick(picker, keepSelector) {
  document.addEventListener("click", (event) => {
    if (!isPickerShown(picker)) return;
    const target = event.target;
    if (target instanceof Node && picker.contains(target)) return;
    if (target instanceof Element && keepSelector && target.closest(keepSelector)) return;
    hidePicker(picker);
  });
}
