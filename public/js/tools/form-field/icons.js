// The type icons of form-field boxes: one small line drawing per field type.
// The markup is this module's own constant text; nothing from outside is
// ever put into it. Imports nothing.

const svg = (body) =>
  `<svg viewBox="0 0 24 24" width="16" height="16" fill="none" stroke="currentColor" ` +
  `stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${body}</svg>`;

const ICONS = Object.freeze({
  text: svg('<rect x="3" y="6" width="18" height="12" rx="2"/><path d="M7 10v4M9 10H5"/>'),
  checkbox: svg('<rect x="4" y="4" width="16" height="16" rx="2"/><path d="M8 12l3 3 5-6"/>'),
  dropdown: svg('<rect x="3" y="6" width="18" height="12" rx="2"/><path d="M14 11l2 2 2-2"/>'),
  signature: svg('<path d="M3 17c3-6 5-9 7-9s-1 8 1 8 3-4 4-4 1 3 3 3"/><path d="M3 21h18"/>'),
  radio: svg('<circle cx="12" cy="12" r="8"/><circle cx="12" cy="12" r="3" fill="currentColor"/>'),
});

/** The icon markup of form-field type `type`; types without an icon take the text icon. */
export function getFormFieldTypeIcon(type) {
  return Object.hasOwn(ICONS, type) ? ICONS[type] : ICONS.text;
}
