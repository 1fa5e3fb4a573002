// Where one optimizer run spends its time, from a CPU profile of the run
// (the inspector's sampling profiler, in this process): each sample goes to
// the outermost step on its stack, so a downsample made for a fidelity
// check counts as downsampling, not as the check.
import { Session } from "node:inspector/promises";
import { optimizePdfStructurally } from "../../packages/core/src/zez-aduz/optimize/optimize";

const SAMPLING_MICROSECONDS = 500;
const STEPS: [string, RegExp][] = [
  ["source decode", /^resolveOptimizableImageStream$/],
  ["fidelity decode", /^computeMeanAbsChannelDiffAgainstRgbTarget$/],
  ["downsample", /^downsampleRgbImage$/],
  ["encode", /^encodeRgbAsJpeg$/],
  ["save", /^saveOptimizedDocument$/],
];

interface ProfileNode {
  id: number;
  callFrame: { functionName: string };
  children?: number[];
}

/** Milliseconds of one run of `level` on `input` by step ("other" for the rest), and the run's wall time. */
export async function profileRun(
  input: Uint8Array,
  level: string,
): Promise<{ wallMs: number; steps: Map<string, number> }> {
  const session = new Session();
  session.connect();
  try {
    await session.post("Profiler.enable");
    await session.post("Profiler.setSamplingInterval", { interval: SAMPLING_MICROSECONDS });
    await session.post("Profiler.start");
    const started = performance.now();
    await optimizePdfStructurally(input, { level });
    const wallMs = performance.now() - started;
    const { profile } = await session.post("Profiler.stop");
    const nodes = new Map<number, ProfileNode>(profile.nodes.map((node: ProfileNode) => [node.id, node]));
    const parents = new Map<number, number>();
    for (const node of nodes.values()) for (const child of node.children ?? []) parents.set(child, node.id);
    const steps = new Map<string, number>();
    (profile.samples ?? []).forEach((leaf: number, index: number) => {
      let step = "other";
      for (let at: number | undefined = leaf; at !== undefined; at = parents.get(at)) {
        const found = STEPS.find(([, pattern]) =>
          pattern.test((nodes.get(at as number) as ProfileNode).callFrame.functionName),
        );
        if (found) step = found[0];
      }
      steps.set(step, (steps.get(step) ?? 0) + (profile.timeDeltas?.[index] ?? 0) / 1000);
    });
    return { wallMs, steps };
  } finally {
    session.disconnect();
  }
}
