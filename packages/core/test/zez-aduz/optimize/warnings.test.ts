import assert from "node:assert/strict";
import { test } from "node:test";
import { describeStepCounts, emptyStepCounts, unsupportedStreamReason } from "../../../src/zez-aduz/optimize/warnings";

const P = "zez-aduz structural optimizer";

test("one warning per count above 0, in order, singular for 1 and plural otherwise", () => {
  const one = { ...emptyStepCounts() };
  const two = { ...emptyStepCounts() };
  for (const key of Object.keys(one) as (keyof typeof one)[]) {
    one[key] = 1;
    two[key] = 2;
  }
  assert.deepEqual(describeStepCounts(one), [
    `${P} recompressed 1 image XObject to JPEG.`,
    `${P} downsampled 1 image XObject before JPEG recompression.`,
    `${P} skipped 1 masked/alpha image XObject.`,
    `${P} preserved 1 soft mask while recompressing base image XObject.`,
    `${P} stripped 1 non-document Metadata reference.`,
    `${P} recompressed 1 page content stream with Flate.`,
    `${P} canonicalized 1 page content stream before Flate recompression.`,
    `${P} reduced path-coordinate numeric precision on 1 page content stream before Flate recompression.`,
    `${P} merged 1 multi-stream page Contents array before recompression.`,
    `${P} rasterized 1 giant non-text page segment while preserving original text objects.`,
    `${P} promoted 1 repeated vector path motif into Form XObject reuse across 1 occurrence.`,
    `${P} recompressed 1 Form XObject stream with Flate.`,
    `${P} canonicalized 1 Form XObject stream before Flate recompression.`,
    `${P} reduced path-coordinate numeric precision on 1 Form XObject stream before Flate recompression.`,
    `${P} skipped 1 image XObject beyond the image decoding limits (100 megapixels, or more data than the image's size).`,
  ]);
  const plural = describeStepCounts(two);
  assert.equal(plural.length, 15);
  assert.equal(plural[0], `${P} recompressed 2 image XObjects to JPEG.`);
  assert.equal(plural[3], `${P} preserved 2 soft masks while recompressing base image XObjects.`);
  assert.equal(plural[10], `${P} promoted 2 repeated vector path motifs into Form XObject reuse across 2 occurrences.`);
  assert.equal(
    plural[13],
    `${P} reduced path-coordinate numeric precision on 2 Form XObject streams before Flate recompression.`,
  );
});

test("counts at 0 say nothing; the motif sentence counts occurrences on their own", () => {
  assert.deepEqual(describeStepCounts(emptyStepCounts()), []);
  assert.deepEqual(describeStepCounts({ ...emptyStepCounts(), motifsPromoted: 1, motifOccurrencesReplaced: 7 }), [
    `${P} promoted 1 repeated vector path motif into Form XObject reuse across 7 occurrences.`,
  ]);
});

test("a failure without a message is an unknown stream parsing error", () => {
  assert.equal(unsupportedStreamReason(3, 2, ""), "Page 3 stream 2 is unsupported: unknown stream parsing error");
  assert.equal(unsupportedStreamReason(1, 1, "bad"), "Page 1 stream 1 is unsupported: bad");
});
