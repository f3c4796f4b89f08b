// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";

import { returnFocusNear, returnFocusTo } from "./return-focus";

/** A small page; the opener is the element marked `data-opener`. */
function page(markup: string): HTMLElement | null {
  document.body.innerHTML = markup;
  return document.querySelector<HTMLElement>("[data-opener]");
}

const focusedId = () => (document.activeElement === document.body ? "body" : document.activeElement?.id);

afterEach(() => {
  document.body.innerHTML = "";
});

describe("giving the focus back after a dialog", () => {
  it.each([
    ["an enabled opener takes it", `<input id="field"><button id="opener" data-opener>Remove</button>`, "opener"],
    [
      "a disabled opener gives it to the nearest control before it that can take it",
      `<button id="far">Close</button><input id="field"><input id="off" disabled><span id="plain" tabindex="-1"></span><button id="opener" data-opener disabled>Remove</button><button id="next">Next</button>`,
      "field",
    ],
    [
      "a disabled opener with nothing before it gives it to the nearest control after it",
      `<button id="opener" data-opener disabled>Remove</button><a id="after-off" tabindex="-1" href="#x">x</a><a id="link" href="#y">Help</a>`,
      "link",
    ],
    [
      "a disabled opener inside a focusable box skips the box",
      `<div id="box" tabindex="0"><button id="opener" data-opener disabled>Remove</button></div><button id="next">Next</button>`,
      "next",
    ],
  ])("%s", (_name, markup, expected) => {
    const opener = page(markup);
    expect(returnFocusNear(opener)).toBe(true);
    expect(focusedId()).toBe(expected);
  });

  it("finds a control drawn anew by its id, and gives up on one that left the page without an id", () => {
    const first = page(`<input id="field"><button id="opener" data-opener>Remove</button>`);
    page(`<input id="field"><button id="opener" disabled>Remove</button>`);
    expect(returnFocusNear(first)).toBe(true);
    expect(focusedId()).toBe("field");

    const nameless = page(`<input id="field2"><button data-opener>Remove</button>`);
    page(`<input id="field3">`);
    expect(returnFocusNear(nameless)).toBe(false);
    expect(returnFocusNear(null)).toBe(false);
    expect(focusedId()).toBe("body");
  });

  it("leaves a disabled opener alone when asked for the opener only", () => {
    const opener = page(`<input id="field"><button id="opener" data-opener disabled>Remove</button>`);
    expect(returnFocusTo(opener)).toBe(false);
    expect(focusedId()).toBe("body");
  });
});
