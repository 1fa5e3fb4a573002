// Entry of the text-rewrite engine bundle (/lib/zez-aduz/text-rewrite-browser),
// loaded by the text-rewrite worker. It exports the engine foundation; the
// rewrite entry joins it when the rewrite driver lands.
export * from "./index";
