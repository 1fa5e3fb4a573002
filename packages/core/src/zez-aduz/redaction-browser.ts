// Entry of the redaction engine bundle (/lib/zez-aduz/redaction-browser),
// loaded by the redaction worker. It exports the engine foundation; the
// redaction entry joins it when the redaction driver lands.
export * from "./index";
