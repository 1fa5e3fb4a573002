// The page's first module: the only one that runs before the load event.
// It draws the icons, so that the start screen is complete at its first
// paint, takes the start screen's first clicks and drops, and once the
// load event has passed puts in place the style sheets that wait in the head
// (the rendering library's, for open documents) and imports the editor
// (/js/editor.js, which imports the rendering library first). Compiling
// those and styling the page with that sheet take longer than everything
// else the page does before it can show, and the start screen needs none
// of them to look as it does.

import { renderIcons } from "./shell/icons.js";
import { holdStartScreen } from "./start-up/early-start-screen.js";
import { queryAll } from "./dom.js";

const EDITOR_MODULE = "/js/editor.js";
// The performance mark set once every feature is installed, which the
// cold-start bench reads beside the load event.
export const EDITOR_INSTALLED_MARK = "editor installed";

let installed = false;
renderIcons();
const replay = holdStartScreen(() => installed);

// Puts in place every style sheet that waits in the head inside a
// `<template data-after-load>` (a template's content is not fetched), where
// the template stands, so that the cascade keeps the head's order; resolves
// once each has loaded or failed.
function enableLateStyleSheets() {
  const loads = [];
  for (const template of queryAll("template[data-after-load]", HTMLTemplateElement)) {
    for (const link of template.content.querySelectorAll("link[rel=stylesheet]")) {
      loads.push(
        new Promise((resolve) => {
          link.addEventListener("load", resolve, { once: true });
          link.addEventListener(
            "error",
            () => {
              console.error(`The style sheet ${link.getAttribute("href")} could not be loaded`);
              resolve();
            },
            { once: true },
          );
        }),
      );
    }
    template.replaceWith(template.content);
  }
  return Promise.all(loads);
}

async function loadEditor() {
  let editor;
  try {
    // The sheets first: the editor may show a document as soon as it is installed.
    await enableLateStyleSheets();
    editor = await import(EDITOR_MODULE);
  } catch (error) {
    console.error(`The editor could not be loaded from ${EDITOR_MODULE}:`, error);
    return;
  }
  installed = true;
  performance.mark(EDITOR_INSTALLED_MARK);
  await replay(editor);
}

if (document.readyState === "complete") loadEditor();
else window.addEventListener("load", () => loadEditor(), { once: true });
