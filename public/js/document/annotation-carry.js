// Form values across a reopened document. When the library's worker is
// replaced, the document is opened again on the new one, but the form
// widgets already built keep writing to the annotation storage of the old
// document, while the export saves the new one's. The values are carried
// over: those stored so far are copied, and each later write to the old
// storage is made to the new one too.

// A copy of a stored value, so that the two storages never share one
// object (the library merges later writes into the stored object).
function copyOf(value) {
  return value && typeof value === "object" ? { ...value } : value;
}

/**
 * Carries the values of annotation storage `from` (of a document that was
 * opened again) into `to` (that of the new document), now and for every
 * later write to `from`. Does nothing when either is missing or they are
 * the same.
 */
export function carryAnnotationStorage(from, to) {
  if (!from || !to || from === to) return;
  const stored = from.serializable?.map;
  if (stored) for (const [key, value] of stored) to.setValue(key, copyOf(value));
  const write = from.setValue.bind(from);
  from.setValue = (key, value) => {
    write(key, value);
    to.setValue(key, copyOf(value));
  };
}
