// The optimizer's sentences: the analysis warnings, the refusal lead-in, and
// one warning per step count, in the order the driver appends them.

export const XFA_WARNING =
  "Input PDF contains XFA/hybrid form packets; zez-aduz structural optimization will " +
  "preserve them while rewriting supported page and image streams.";
export const OBJECT_STREAMS_WARNING =
  "Input PDF already contains object streams; zez-aduz structural optimization " +
  "may produce limited size improvement.";
export const UNSUPPORTED_LEAD_IN = "zez-aduz structural optimizer does not support this PDF yet: ";
export const UNKNOWN_STREAM_ERROR = "unknown stream parsing error";

/** "Page <p> stream <i> is unsupported: <message>" (the unknown-error text when the message is empty). */
export function unsupportedStreamReason(pageNumber: number, streamIndex: number, message: string): string {
  return `Page ${pageNumber} stream ${streamIndex} is unsupported: ${message || UNKNOWN_STREAM_ERROR}`;
}

/** The sentence of a page left as drawn because its raster render passed the page time limit. */
export function rasterRenderStoppedWarning(pageNumber: number): string {
  return `Page ${pageNumber} was not rasterized: its render passed the page time limit and was stopped.`;
}

/** The counts of one optimizer call, each the number of things a step changed. */
export interface OptimizeStepCounts {
  imagesReplaced: number;
  imagesDownsampled: number;
  maskedImagesSkipped: number;
  /** Images left as they are because their samples pass the decoding limits. */
  imagesBeyondLimits: number;
  softMasksKept: number;
  metadataStripped: number;
  pageStreamsRecompressed: number;
  pageStreamsCanonicalized: number;
  pageStreamsPrecisionReduced: number;
  contentsArraysMerged: number;
  segmentsRasterized: number;
  motifsPromoted: number;
  motifOccurrencesReplaced: number;
  formStreamsRecompressed: number;
  formStreamsCanonicalized: number;
  formStreamsPrecisionReduced: number;
}

export function emptyStepCounts(): OptimizeStepCounts {
  return {
    imagesReplaced: 0,
    imagesDownsampled: 0,
    maskedImagesSkipped: 0,
    imagesBeyondLimits: 0,
    softMasksKept: 0,
    metadataStripped: 0,
    pageStreamsRecompressed: 0,
    pageStreamsCanonicalized: 0,
    pageStreamsPrecisionReduced: 0,
    contentsArraysMerged: 0,
    segmentsRasterized: 0,
    motifsPromoted: 0,
    motifOccurrencesReplaced: 0,
    formStreamsRecompressed: 0,
    formStreamsCanonicalized: 0,
    formStreamsPrecisionReduced: 0,
  };
}

const PREFIX = "zez-aduz structural optimizer";

/** `noun` for 1, `noun` + "s" for any other count. */
const plural = (count: number, noun: string): string => (count === 1 ? noun : `${noun}s`);

// One sentence per count, in the order they are appended.
const STEP_WARNINGS: readonly [keyof OptimizeStepCounts, (n: number, counts: OptimizeStepCounts) => string][] = [
  ["imagesReplaced", (n) => `${PREFIX} recompressed ${n} ${plural(n, "image XObject")} to JPEG.`],
  ["imagesDownsampled", (n) => `${PREFIX} downsampled ${n} ${plural(n, "image XObject")} before JPEG recompression.`],
  ["maskedImagesSkipped", (n) => `${PREFIX} skipped ${n} ${plural(n, "masked/alpha image XObject")}.`],
  [
    "softMasksKept",
    (n) =>
      `${PREFIX} preserved ${n} ${plural(n, "soft mask")} while recompressing base ` + `${plural(n, "image XObject")}.`,
  ],
  ["metadataStripped", (n) => `${PREFIX} stripped ${n} non-document Metadata ${plural(n, "reference")}.`],
  ["pageStreamsRecompressed", (n) => `${PREFIX} recompressed ${n} ${plural(n, "page content stream")} with Flate.`],
  [
    "pageStreamsCanonicalized",
    (n) => `${PREFIX} canonicalized ${n} ${plural(n, "page content stream")} before ` + "Flate recompression.",
  ],
  [
    "pageStreamsPrecisionReduced",
    (n) =>
      `${PREFIX} reduced path-coordinate numeric precision on ${n} ` +
      `${plural(n, "page content stream")} before Flate recompression.`,
  ],
  [
    "contentsArraysMerged",
    (n) => `${PREFIX} merged ${n} multi-stream page Contents ${plural(n, "array")} before ` + "recompression.",
  ],
  [
    "segmentsRasterized",
    (n) =>
      `${PREFIX} rasterized ${n} giant non-text page ${plural(n, "segment")} while ` +
      "preserving original text objects.",
  ],
  [
    "motifsPromoted",
    (n, counts) =>
      `${PREFIX} promoted ${n} repeated vector path ${plural(n, "motif")} into Form ` +
      `XObject reuse across ${counts.motifOccurrencesReplaced} ` +
      `${plural(counts.motifOccurrencesReplaced, "occurrence")}.`,
  ],
  ["formStreamsRecompressed", (n) => `${PREFIX} recompressed ${n} Form XObject ${plural(n, "stream")} with Flate.`],
  [
    "formStreamsCanonicalized",
    (n) => `${PREFIX} canonicalized ${n} Form XObject ${plural(n, "stream")} before ` + "Flate recompression.",
  ],
  [
    "formStreamsPrecisionReduced",
    (n) =>
      `${PREFIX} reduced path-coordinate numeric precision on ${n} Form XObject ` +
      `${plural(n, "stream")} before Flate recompression.`,
  ],
  // Not one of the step counts above: images whose samples pass the decoding limits are left as they are.
  [
    "imagesBeyondLimits",
    (n) =>
      `${PREFIX} skipped ${n} ${plural(n, "image XObject")} beyond the image decoding ` +
      "limits (100 megapixels, or more data than the image's size).",
  ],
];

/** One warning for each count above 0, in the fixed order. */
export function describeStepCounts(counts: OptimizeStepCounts): string[] {
  return STEP_WARNINGS.filter(([key]) => counts[key] > 0).map(([key, sentence]) => sentence(counts[key], counts));
}

/** The warning that replaces the step warnings when the input is kept. */
export function keptOriginalWarning(bytesLarger: number): string {
  return `${PREFIX} kept the original PDF because the optimized output was ${bytesLarger} bytes larger.`;
}
