// The optimizer's driver: analysis, the steps the level enables, the save,
// and the rule that a larger result gives the input back.

import {
  createPdfNextEngineResult,
  type PdfNextEngineResult,
  STRUCTURAL_OPTIMIZE_ENGINE,
} from "../contracts/engine-result";
import { refuseWithAllReasons } from "../contracts/reasons";
import { loadPdfDocument, savePdfNextDocument } from "../document/pdf-document";
import { DecodedStreamCache } from "../streams/decoded-stream-cache";
import type { PDFDocument } from "../streams/pdf-library";
import {
  mergeContentsArrays,
  promoteRepeatedPathMotifs,
  rasterizeGiantVectorRuns,
  recompressFormStreams,
  recompressPageStreams,
} from "./content-steps";
import {
  getFlateCompressionLevel,
  getJpegCompressionProfile,
  type JpegCompressionProfile,
  recompressesImagesForLevel,
  useObjectStreamsForLevel,
} from "./levels";
import { recompressImages } from "./image-steps";
import { stripNonDocumentMetadataReferences } from "./metadata";
import { saveWithObjectStreams } from "./object-stream-writer";
import type { PageRgbaRenderer } from "./page-raster";
import { analyzeLoadedDocument, type OptimizationSupportReport, supportReasonLocations } from "./parser";
import { lowerHighestObjectNumber, removeUnreachableObjects } from "./unreachable-objects";
import {
  describeStepCounts,
  rasterRenderStoppedWarning,
  emptyStepCounts,
  keptOriginalWarning,
  type OptimizeStepCounts,
  UNSUPPORTED_LEAD_IN,
} from "./warnings";

/** The entry's options. */
export interface OptimizeOptions {
  /** "none", "low", "medium", "high" or "max"; any other text loads and saves without a step. */
  level: string;
  /** When not true, a result larger than the input is replaced by the input. */
  allowLargerOutput?: boolean;
}

export type OptimizeResult = PdfNextEngineResult<OptimizationSupportReport>;

/** What the optimizer takes from its surroundings: the page renderer of rasterisation (the webview entry hands in pdf.js on a canvas). */
export interface OptimizeEnvironment {
  renderPage?: PageRgbaRenderer;
  /** Receives each page whose raster render passed the page time limit (the page is kept as drawn). */
  onRenderStopped?: (pageNumber: number) => void;
}

// The optimizer runs in a worker of its own: loading and saving need not
// yield to the event loop every hundred objects, each yield a timer that a
// browser delays by 4 ms once timers nest.
const WHOLE_DOCUMENT = Number.POSITIVE_INFINITY;

async function runLevelSteps(
  pdfDoc: PDFDocument,
  level: string,
  profile: JpegCompressionProfile,
  hasXfa: boolean,
  counts: OptimizeStepCounts,
  decodedStreams: DecodedStreamCache,
  environment: OptimizeEnvironment,
): Promise<void> {
  counts.metadataStripped = stripNonDocumentMetadataReferences(pdfDoc, level);
  if (recompressesImagesForLevel(level)) recompressImages(pdfDoc, profile, counts);
  // An XFA form keeps every content stream as it is: its packets describe
  // the pages too, and the two must keep agreeing.
  if (hasXfa) return;
  mergeContentsArrays(pdfDoc, level, counts, decodedStreams);
  await rasterizeGiantVectorRuns(pdfDoc, level, counts, environment, decodedStreams);
  promoteRepeatedPathMotifs(pdfDoc, level, counts, decodedStreams);
  recompressFormStreams(pdfDoc, level, counts, decodedStreams);
  recompressPageStreams(pdfDoc, level, counts, decodedStreams);
}

/** The level's steps, then the objects they and the producer left unreachable are dropped. */
async function runSteps(
  pdfDoc: PDFDocument,
  level: string,
  profile: JpegCompressionProfile,
  hasXfa: boolean,
  counts: OptimizeStepCounts,
  decodedStreams: DecodedStreamCache,
  environment: OptimizeEnvironment,
): Promise<void> {
  await runLevelSteps(pdfDoc, level, profile, hasXfa, counts, decodedStreams, environment);
  // Objects the library would still create on save (embedded fonts, pages' parts) exist first.
  await pdfDoc.flush();
  removeUnreachableObjects(pdfDoc);
  lowerHighestObjectNumber(pdfDoc);
}

// Object streams at the level's Flate level, except for an encrypted file:
// its strings are stored enciphered one by one and cannot be packed.
async function saveOptimizedDocument(pdfDoc: PDFDocument, level: string): Promise<Uint8Array> {
  const flateLevel = getFlateCompressionLevel(level);
  if (useObjectStreamsForLevel(level) && flateLevel !== null && !pdfDoc.context.trailerInfo.Encrypt) {
    return saveWithObjectStreams(pdfDoc, flateLevel);
  }
  return savePdfNextDocument(pdfDoc, {
    useObjectStreams: false,
    updateFieldAppearances: false,
    objectsPerTick: WHOLE_DOCUMENT,
  });
}

function inputCopy(inputBytes: Uint8Array | ArrayBuffer): Uint8Array {
  return inputBytes instanceof Uint8Array ? inputBytes.slice() : new Uint8Array(inputBytes.slice(0));
}

/**
 * Makes a PDF smaller at one level. The support analysis runs first and
 * refuses, with the lead-in and every reason joined by " | ", a file with a
 * page content stream it cannot decode, at every level. Level "none"
 * answers a copy of the input. Otherwise the document is loaded for
 * editing, the level's steps run, and it is saved (object streams from
 * medium up); a saved result strictly longer than the input is replaced by
 * the input unless `allowLargerOutput` is true. Fails with the PDF
 * library's error for bytes it cannot load and with the error of any step
 * that fails; there is never a partial result.
 */
export async function optimizePdfStructurally(
  inputBytes: Uint8Array | ArrayBuffer,
  options: OptimizeOptions,
  environment: OptimizeEnvironment = {},
): Promise<OptimizeResult> {
  const input = inputCopy(inputBytes);
  const level = options.level;
  // The analysis reads the document before anything changes; its load is
  // also the editing copy, since reading decodes without touching objects.
  // The result is the same document, so /Info keeps its Producer and dates.
  // The page streams the analysis decodes are decoded once for the call.
  const pdfDoc = await loadPdfDocument(input, { updateMetadata: false, objectsPerTick: WHOLE_DOCUMENT });
  const decodedStreams = new DecodedStreamCache();
  const support = analyzeLoadedDocument(pdfDoc, input, decodedStreams);
  if (!support.supported) {
    const reasonLocations = supportReasonLocations(pdfDoc, support);
    refuseWithAllReasons({ supported: false, reasons: support.reasons, reasonLocations }, UNSUPPORTED_LEAD_IN);
  }
  if (level === "none") return createPdfNextEngineResult(input, STRUCTURAL_OPTIMIZE_ENGINE, support.warnings, support);

  const counts = emptyStepCounts();
  const profile = getJpegCompressionProfile(level);
  const stopped: number[] = [];
  const stepEnvironment: OptimizeEnvironment = {
    ...environment,
    onRenderStopped: (pageNumber) => {
      stopped.push(pageNumber);
      environment.onRenderStopped?.(pageNumber);
    },
  };
  if (profile) await runSteps(pdfDoc, level, profile, support.hasXfa, counts, decodedStreams, stepEnvironment);
  const saved = await saveOptimizedDocument(pdfDoc, level);
  if (options.allowLargerOutput !== true && saved.length > input.length) {
    const warnings = [
      ...support.warnings,
      ...stopped.map(rasterRenderStoppedWarning),
      keptOriginalWarning(saved.length - input.length),
    ];
    return createPdfNextEngineResult(input, STRUCTURAL_OPTIMIZE_ENGINE, warnings, support);
  }
  return createPdfNextEngineResult(
    saved,
    STRUCTURAL_OPTIMIZE_ENGINE,
    [...support.warnings, ...describeStepCounts(counts), ...stopped.map(rasterRenderStoppedWarning)],
    support,
  );
}
