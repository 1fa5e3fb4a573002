// Entry of the page's core modules; the engines and helpers are added here as they land.
export {};
