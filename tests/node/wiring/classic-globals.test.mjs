import assert from "node:assert/strict";
import { test } from "node:test";
import {
  checkClassicGlobals,
  desktopApi,
  isDesktopApp,
  missingClassicGlobals,
  showToast,
  useClassicGlobals,
} from "../../../public/js/wiring/classic-globals.js";

const complete = {
  showToast: () => null,
  showLoadingOverlay: () => {},
  hideLoadingOverlay: () => {},
  closeModal: () => {},
  isDesktopApp: false,
  DesktopAPI: { available: false },
};

test("a missing or mistyped classic-script name stops the start-up, naming it", () => {
  const cases = [
    [{}, ["hideLoadingOverlay", "closeModal", "DesktopAPI", "showToast", "showLoadingOverlay", "isDesktopApp"].sort()],
    [{ ...complete }, []],
    [{ ...complete, showToast: "not a function", DesktopAPI: null }, ["DesktopAPI", "showToast"]],
    [{ ...complete, isDesktopApp: 1 }, ["isDesktopApp"]],
  ];
  for (const [globals, missing] of cases) {
    assert.deepEqual(missingClassicGlobals(/** @type {any} */ (globals)).sort(), missing);
  }
  // Node has no classic scripts: the check names them all.
  const previous = useClassicGlobals(/** @type {any} */ ({ showToast: undefined }));
  try {
    assert.throws(checkClassicGlobals, /Classic-script names missing at start-up: .*showToast/);
  } finally {
    useClassicGlobals(previous);
  }
});

test("the exports call the names given, and a later set replaces only what it names", () => {
  const shown = [];
  const previous = useClassicGlobals({ ...complete, showToast: (...args) => shown.push(args) });
  try {
    showToast("Saved", "success");
    assert.deepEqual(shown, [["Saved", "success", {}]]);
    assert.equal(isDesktopApp(), false);
    useClassicGlobals({ isDesktopApp: true });
    assert.equal(isDesktopApp(), true);
    assert.equal(desktopApi(), complete.DesktopAPI);
    assert.doesNotThrow(checkClassicGlobals);
  } finally {
    useClassicGlobals(previous);
  }
});
