// The context the rewrite measures replacement text with: a 2D canvas
// context, obtained once per worker and kept.

import type { TextMeasureContext } from "../edit/measure";

/** The canvas constructors a measuring context can come from. */
export interface CanvasGlobals {
  OffscreenCanvas?: new (width: number, height: number) => { getContext(kind: "2d"): unknown };
  document?: { createElement(tag: "canvas"): { getContext(kind: "2d"): unknown } };
}

let kept: { context: TextMeasureContext | undefined } | undefined;

/**
 * The 2D context of a new 1 x 1 offscreen canvas when `globals` has
 * offscreen canvases, else of a new document canvas, else undefined (also
 * when the canvas gives no context or throws): measuring then falls back
 * to average widths.
 */
export function createMeasureContext(globals: CanvasGlobals): TextMeasureContext | undefined {
  try {
    if (typeof globals.OffscreenCanvas === "function") {
      const context = new globals.OffscreenCanvas(1, 1).getContext("2d");
      if (context) return context as TextMeasureContext;
    }
    const context = globals.document?.createElement("canvas").getContext("2d");
    return context ? (context as TextMeasureContext) : undefined;
  } catch {
    return undefined;
  }
}

/** The worker's measuring context (`createMeasureContext` of the global scope), made once and kept. */
export function getBrowserMeasureContext(): TextMeasureContext | undefined {
  kept ??= { context: createMeasureContext(globalThis as CanvasGlobals) };
  return kept.context;
}
