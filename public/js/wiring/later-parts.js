// Where features the editor does not have yet plug into opening, page
// building, undo, zoom and reset: personal-data state, edited-text masks,
// the page-level tool handlers, the watermark preview, tool modes and the
// automation's output name. Each point is a registry its features fill;
// calling a point runs every registered handler in order, and with none
// registered the step does nothing. Imports nothing.

/** The points, each with what its handlers do. */
export const LATER_PART_POINTS = Object.freeze({
  clearPiiRedactionState: "empties the personal-data masks, results and queues",
  syncEditedTextMasksForPage: "re-marks edited spans of a freshly built text layer (pageBox) and redraws its masks",
  syncAllEditedTextMasks: "redraws the edited-text masks of every page (after undo and zoom)",
  attachPageToolHandlers: "attaches a tool's handlers to a page box (pageBox, originalPage)",
  renderWatermarkPreview: "draws (or removes) the watermark preview on every page box",
  resetModes: "leaves every tool mode",
  rebuildToolCanvases: "makes a tool's page canvases again after every element node was rebuilt (undo, redo)",
  rearmTool: "re-arms a remembered tool after a load (buttonId)",
  refreshAutomationOutputName: "refreshes the automation's output-name template from the document name",
});

const handlers = new Map(Object.keys(LATER_PART_POINTS).map((name) => [name, []]));

/** Adds `handler` to point `name`. Throws for an unknown point. */
export function registerLaterPart(name, handler) {
  const list = handlers.get(name);
  if (!list) throw new Error(`Unknown extension point "${name}"`);
  if (typeof handler !== "function") throw new TypeError(`Extension point "${name}" needs a function`);
  list.push(handler);
}

/** The number of handlers registered at point `name`. */
export function laterPartCount(name) {
  return handlers.get(name)?.length ?? 0;
}

/** The points by name; each call runs the registered handlers with its arguments. */
export const laterParts = Object.freeze(
  Object.fromEntries(
    [...handlers].map(([name, list]) => [
      name,
      (...args) => {
        for (const handler of list) handler(...args);
      },
    ]),
  ),
);
