// The font library as one script for the page, published on the page as
// `fontkit`. Its build compiles the shapers of scripts such as Devanagari to
// generator state machines that call a global `regeneratorRuntime`, which
// the library does not bring: the runtime is loaded first.
import "regenerator-runtime/runtime";
import fontkit from "@pdf-lib/fontkit";

(globalThis as { fontkit?: typeof fontkit }).fontkit = fontkit;
