// The context the rewrite measures replacement text with: a 2D canvas
// context, obtained once per worker and kept.

/** What measuring needs of a 2D canvas context. */
export interface MeasureContext {
  font: string;
  measureText(text: string): { width: number };
}

/** Supplies the measuring context of one call; undefined when none exists (average widths are used). */
export type MeasureContextSource = () => MeasureContext | undefined;

interface CanvasGlobals {
  OffscreenCanvas?: new (width: number, height: number) => { getContext(kind: "2d"): unknown };
  document?: { createElement(tag: "canvas"): { getContext(kind: "2d"): unknown } };
}

let kept: { context: MeasureContext | undefined } | undefined;

function createMeasureContext(globals: CanvasGlobals): MeasureContext | undefined {
  try {
    if (typeof globals.OffscreenCanvas === "function") {
      const context = new globals.OffscreenCanvas(1, 1).getContext("2d");
      if (context) return context as MeasureContext;
    }
    const context = globals.document?.createElement("canvas").getContext("2d");
    return context ? context as MeasureContext : undefined;
  } catch {
    // A canvas that cannot give a context leaves measuring to average widths.
    return undefined;
  }
}

/**
 * The 2D context of a 1 x 1 offscreen canvas when offscreen canvases exist,
 * else of a new document canvas, else undefined. The first answer is kept
 * for the life of the worker.
 */
export function getBrowserMeasureContext(): MeasureContext | undefined {
  kept ??= { context: createMeasureContext(globalThis as CanvasGlobals) };
  return kept.context;
}

/**
 * A source that asks `source` once, on first use, and answers the same
 * context afterwards: each rewrite call makes its own, so a call never
 * reuses what an earlier call obtained.
 */
export function createCallMeasureContext(source: MeasureContextSource): MeasureContextSource {
  let obtained: { context: MeasureContext | undefined } | undefined;
  return () => {
    obtained ??= { context: source() };
    return obtained.context;
  };
}
