#!/usr/bin/env node
// Writes the page's own images into public/: the favicon and the two
// rotation-handle images. They are small hand-drawn SVGs, so the script is
// their source of truth; rerun it after changing a drawing and commit both.
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const publicDir = join(dirname(fileURLToPath(import.meta.url)), "..", "public");

const ACCENT = "#3498db";
const ACCENT_DARK = "#1f6fa8";

// The product mark: a page with a folded corner and a quill stroke across it.
const favicon = `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect x="2" y="2" width="60" height="60" rx="14" fill="${ACCENT}"/>
  <path d="M19 12h18l10 10v30a2 2 0 0 1-2 2H19a2 2 0 0 1-2-2V14a2 2 0 0 1 2-2z" fill="#ffffff"/>
  <path d="M37 12v8a2 2 0 0 0 2 2h8z" fill="#cfe6f7"/>
  <path d="M24 46c6-2 12-9 17-19-7 4-12 9-15 15" fill="none" stroke="${ACCENT_DARK}" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>
  <path d="M23 48l3-6" stroke="${ACCENT_DARK}" stroke-width="3" stroke-linecap="round"/>
</svg>
`;

// Circular arrows on a round plate; the handle is 24 CSS px on screen.
function rotationHandle(plate, ink) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
  <circle cx="12" cy="12" r="11" fill="${plate}" stroke="${ACCENT}" stroke-width="2"/>
  <path d="M16.5 9.2A5 5 0 0 0 7.4 10M7.5 14.8a5 5 0 0 0 9.1-.8" fill="none" stroke="${ink}" stroke-width="1.8" stroke-linecap="round"/>
  <path d="M16.9 6.4v3.3h-3.3M7.1 17.6v-3.3h3.3" fill="none" stroke="${ink}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>
</svg>
`;
}

const images = {
  "favicon.svg": favicon,
  "rotate-handle.svg": rotationHandle("#ffffff", ACCENT),
  "rotate-handle-active.svg": rotationHandle(ACCENT, "#ffffff"),
};

for (const [name, svg] of Object.entries(images)) {
  writeFileSync(join(publicDir, name), svg);
  console.log(`make-page-images: public/${name}`);
}
