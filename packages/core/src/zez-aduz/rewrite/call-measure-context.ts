// One measuring context for each rewrite call, obtained on first use.

import type { MeasureContextProvider, TextMeasureContext } from "../edit/measure";

/**
 * A provider that asks `source` once, on first use, and answers the same
 * context afterwards. Each rewrite call makes its own, so a call obtains
 * its context afresh instead of reusing an earlier call's.
 */
export function createCallMeasureContext(source: MeasureContextProvider): MeasureContextProvider {
  let obtained: { context: TextMeasureContext | null | undefined } | undefined;
  return () => {
    obtained ??= { context: source() };
    return obtained.context;
  };
}
