// Publishes one owner's names onto a stand-in window, the way the page's
// installer writes them (the same writer and the same rows), and gives the
// modules' `publishWindowValue` hook a stand-in to keep values current on.
import { PUBLISHED_NAMES } from "../../../public/js/wiring/published.js";
import { provideHook } from "../../../public/js/wiring/hooks.js";
import { keepCurrent, writeWindow } from "../../../public/js/wiring/window-writer.js";

/** Writes the rows of `owner` (a path under public/js) from `windowPublication` onto `target`. */
export function publishOnto(target, owner, windowPublication) {
  writeWindow(
    target,
    PUBLISHED_NAMES.filter((row) => row.owner === owner),
    { [owner]: windowPublication },
  );
}

/** Provides the hook that keeps published values current, writing onto `target` (once a process). */
export function keepPublishedValuesOn(target) {
  provideHook("publishWindowValue", keepCurrent(target, PUBLISHED_NAMES));
}
