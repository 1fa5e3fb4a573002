// Which text boxes the export writes into the document's own font rather
// than drawing them: a box made for one span of existing text (its
// `replacesSpans` names the span and where the box was put) that still
// stands there, holds one line of text and is not turned.

const PLACE_TOLERANCE = 0.5;

/**
 * Whether text-box `record` stands for the span `spanId` alone, still where
 * it was put, on one line and not turned.
 */
export function standsForOneSpanInPlace(record, spanId) {
  const source = record?.replacesSpans;
  return (
    source?.ids?.length === 1 &&
    source.ids[0] === spanId &&
    typeof record.text === "string" &&
    record.text.trim() !== "" &&
    !record.text.includes("\n") &&
    Math.abs(Number(record.x) - source.x) <= PLACE_TOLERANCE &&
    Math.abs(Number(record.y) - source.y) <= PLACE_TOLERANCE &&
    !(Number(record.rotation) || 0)
  );
}
