// Entry of the optimizer bundle (/lib/zez-aduz/optimize-browser), loaded by
// the compression worker. It exports the engine foundation; the optimizer
// entry joins it when the optimizer driver lands.
export * from "./index";
