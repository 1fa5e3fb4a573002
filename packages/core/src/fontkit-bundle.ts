// The font library as one script for the page, published on the page as
// `fontkit`. Its build compiles the shapers of scripts such as Devanagari to
// generator state machines that call a global `regeneratorRuntime`, which
// the library does not bring: the runtime is loaded first.
//
// Evaluating the library builds its Unicode and shaping tables, a few
// hundred milliseconds of the page's start for what only an export with
// custom fonts needs. So `fontkit` is a getter that evaluates the library on
// its first read and answers the same object from then on.
import "regenerator-runtime/runtime";
import type fontkitType from "@pdf-lib/fontkit";

type Fontkit = typeof fontkitType;
declare const require: (name: string) => { default?: Fontkit } & Fontkit;

let library: Fontkit | undefined;

Object.defineProperty(globalThis, "fontkit", {
  configurable: true,
  enumerable: true,
  get(): Fontkit {
    if (!library) {
      const loaded = require("@pdf-lib/fontkit");
      library = loaded.default ?? loaded;
    }
    return library;
  },
});
