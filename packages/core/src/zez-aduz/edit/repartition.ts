// Dealing a new text out over parts of known original lengths.

/**
 * Cuts `text` into as many parts as `lengths`: every part but the last
 * takes at most its original length of what is left, the last takes the
 * rest. A longer text grows the last part; a shorter one empties the last
 * parts first.
 */
export function repartitionTextByLengths(lengths: readonly number[], text: string): string[] {
  const parts: string[] = [];
  let offset = 0;
  lengths.forEach((length, index) => {
    if (index === lengths.length - 1) {
      parts.push(text.slice(offset));
      return;
    }
    const end = Math.min(text.length, offset + Math.max(0, length));
    parts.push(text.slice(offset, end));
    offset = end;
  });
  return parts;
}

/**
 * A new text over show operations, by their texts' lengths. When every
 * operation's codec writes in right-to-left logical order, the operations
 * are dealt in reverse (the logical start sits in the last one) and the
 * parts are answered in operation order.
 */
export function repartitionTextAcrossOperations(
  showOperations: readonly { text: string; fontCodec?: { rtlLogicalOrder?: boolean } }[],
  text: string,
): string[] {
  const logicalOrder =
    showOperations.length > 0 && showOperations.every((operation) => operation.fontCodec?.rtlLogicalOrder === true);
  if (!logicalOrder)
    return repartitionTextByLengths(
      showOperations.map((operation) => operation.text.length),
      text,
    );
  const reversed = [...showOperations].reverse();
  return repartitionTextByLengths(
    reversed.map((operation) => operation.text.length),
    text,
  ).reverse();
}
