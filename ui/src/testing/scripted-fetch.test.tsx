import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { installScriptedFetch, jsonReply } from "./scripted-fetch";

const service = installScriptedFetch();

// Each of the first two must fail; the third then finds none of their screens.
describe("a test whose requests differ from its script", () => {
  it.fails("fails for a request it did not announce, though the code swallowed the rejection", async () => {
    render(<p>left behind</p>);
    await fetch("/api/unannounced").catch(() => undefined);
  });

  it.fails("fails for an announced request that was never sent", () => {
    render(<p>left behind</p>);
    service.expect("GET", "/api/never", jsonReply(200, {}));
  });

  it("leaves the next test a clean document", () => {
    expect(document.body).toBeEmptyDOMElement();
    expect(service.sent).toEqual([]);
  });
});
