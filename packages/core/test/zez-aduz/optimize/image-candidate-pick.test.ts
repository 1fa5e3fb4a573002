import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { type JpegCandidate, type LadderImage, pickJpegCandidate } from "../../../src/zez-aduz/optimize/image-ladder";

interface Drawn extends JpegCandidate {
  diff: number;
}

/** The choice measured over every candidate, as written: pool, then a full sort. */
function exhaustivePick(image: LadderImage, candidates: Drawn[]): Drawn | undefined {
  const complex = image.hasSoftMask || image.channels === 4;
  const highFidelity = image.isJpegSource ? complex || image.encodedSize >= 150_000 : complex;
  if (!highFidelity) {
    return candidates.reduce<Drawn | undefined>(
      (best, candidate) => (!best || candidate.jpeg.length < best.jpeg.length ? candidate : best),
      undefined,
    );
  }
  const minimumSaving = Math.max(4096, Math.round(image.encodedSize * (complex ? 0.08 : 0.12)));
  const limit = complex ? 5 : 4;
  const savers = candidates.filter((candidate) => image.encodedSize - candidate.jpeg.length >= minimumSaving);
  const faithful = savers.filter((candidate) => candidate.diff <= limit);
  const pool = faithful.length > 0 ? faithful : savers.length > 0 ? savers : [...candidates];
  return pool.sort(
    (left, right) =>
      left.jpeg.length - right.jpeg.length ||
      left.diff - right.diff ||
      right.width * right.height - left.width * left.height ||
      right.quality - left.quality,
  )[0];
}

/** A seeded generator (mulberry32), so that every run draws the same cases. */
function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let mixed = Math.imul(state ^ (state >>> 15), 1 | state);
    mixed = (mixed + Math.imul(mixed ^ (mixed >>> 7), 61 | mixed)) ^ mixed;
    return ((mixed ^ (mixed >>> 14)) >>> 0) / 4294967296;
  };
}

/** Candidates over a few sizes and qualities, with lengths and differences drawn from narrow ranges so that ties happen. */
function drawCandidates(next: () => number, encodedSize: number): Drawn[] {
  const list: Drawn[] = [];
  for (const width of [1800, 1400, 900].slice(0, 1 + Math.floor(next() * 3))) {
    for (const quality of [78, 70, 64, 54, 44].slice(0, 1 + Math.floor(next() * 5))) {
      const length = Math.round(encodedSize * (0.6 + Math.floor(next() * 8) * 0.07));
      list.push({
        jpeg: new Uint8Array(length),
        width,
        height: Math.round(width / 1.5),
        quality,
        downsampled: width !== 1800,
        diff: 2 + Math.floor(next() * 6) * 0.5,
      });
    }
  }
  return list;
}

describe("choosing a candidate measures only what the choice needs", () => {
  test("over 2,000 drawn ladders the pick is the exhaustive pick, with fewer candidates decoded", () => {
    const next = random(23);
    const images: LadderImage[] = [
      { width: 1800, height: 1200, encodedSize: 400_000, channels: 3, isJpegSource: true, hasSoftMask: false },
      { width: 1800, height: 1200, encodedSize: 400_000, channels: 3, isJpegSource: false, hasSoftMask: true },
      { width: 1800, height: 1200, encodedSize: 400_000, channels: 4, isJpegSource: false, hasSoftMask: false },
      { width: 1800, height: 1200, encodedSize: 90_000, channels: 3, isJpegSource: true, hasSoftMask: false },
      { width: 1800, height: 1200, encodedSize: 400_000, channels: 3, isJpegSource: false, hasSoftMask: false },
    ];
    let measured = 0;
    let candidatesSeen = 0;
    for (let round = 0; round < 2000; round += 1) {
      const image = images[round % images.length];
      const candidates = drawCandidates(next, image.encodedSize);
      const asked = new Map<JpegCandidate, number>();
      const pick = pickJpegCandidate(image, candidates, (candidate) => {
        asked.set(candidate, (asked.get(candidate) ?? 0) + 1);
        return (candidate as Drawn).diff;
      });
      assert.equal(pick, exhaustivePick(image, candidates), `round ${round}`);
      for (const [candidate, times] of asked)
        assert.equal(times, 1, `round ${round}: quality ${candidate.quality} measured ${times} times`);
      measured += asked.size;
      candidatesSeen += candidates.length;
    }
    assert.ok(measured < candidatesSeen / 2, `${measured} of ${candidatesSeen} candidates measured`);
  });

  test("a choice that is only the smallest JPEG decodes nothing; a tie on the smallest decodes the tie", () => {
    const candidate = (length: number, quality: number, diff: number): Drawn => ({
      jpeg: new Uint8Array(length),
      width: 1800,
      height: 1200,
      quality,
      downsampled: false,
      diff,
    });
    const plain: LadderImage = {
      width: 1800,
      height: 1200,
      encodedSize: 900_000,
      channels: 3,
      isJpegSource: false,
      hasSoftMask: false,
    };
    const jpeg: LadderImage = { ...plain, isJpegSource: true };
    const cases: [string, LadderImage, Drawn[], number, number][] = [
      // [what, image, candidates, quality of the pick, candidates measured]
      ["opaque Flate image", plain, [candidate(300_000, 78, 9), candidate(200_000, 70, 9)], 70, 0],
      [
        "smallest within the limit",
        jpeg,
        [candidate(300_000, 78, 1), candidate(200_000, 70, 3), candidate(100_000, 60, 3.5)],
        60,
        1,
      ],
      [
        "smallest too far, next one kept",
        jpeg,
        [candidate(300_000, 78, 1), candidate(200_000, 70, 3), candidate(100_000, 60, 6)],
        70,
        2,
      ],
      [
        "equal lengths: the lower difference",
        jpeg,
        [candidate(300_000, 78, 1), candidate(100_000, 64, 3), candidate(100_000, 60, 2)],
        60,
        2,
      ],
      ["none within: the smallest saver", jpeg, [candidate(300_000, 78, 7), candidate(100_000, 60, 9)], 60, 2],
    ];
    for (const [what, image, candidates, quality, decodes] of cases) {
      let asked = 0;
      const pick = pickJpegCandidate(image, candidates, (entry) => {
        asked += 1;
        return (entry as Drawn).diff;
      });
      assert.deepEqual([pick?.quality, asked], [quality, decodes], what);
    }
  });
});
