import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { LocaleProvider, translate } from "../i18n";
import { BOUNDARY_LOG, ErrorBoundary, setRenderFailureReporter, toError } from "./error-boundary";

let logged: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  setRenderFailureReporter(undefined);
});

function Thrower({ value }: { readonly value: unknown }): never {
  throw value;
}

describe("toError", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each<[string, unknown, string]>([
    ["a text", "plain words", "plain words"],
    ["a record", { code: 7 }, '{"code":7}'],
    ["a number", 42, "42"],
    ["null", null, "null"],
    ["undefined, which has no JSON", undefined, "undefined"],
    ["a value whose JSON fails", circular, "[object Object]"],
    ["a big integer", 12n, "12"],
  ])("makes %s an Error", (_case, value, message) => {
    const error = toError(value);
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe(message);
  });

  it("keeps an Error as it is", () => {
    const error = new TypeError("x");
    expect(toError(error)).toBe(error);
  });
});

describe("ErrorBoundary", () => {
  it("shows the translated fallback instead of a failed child, logs it and reports it", () => {
    const reported: Error[] = [];
    setRenderFailureReporter((error) => reported.push(error));
    render(
      <LocaleProvider storage={null}>
        <p>beside</p>
        <ErrorBoundary>
          <Thrower value="exploded" />
        </ErrorBoundary>
      </LocaleProvider>,
    );
    expect(screen.getByText("beside")).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Something went wrong" + "This part of the app hit an error. The rest of the app is still running." + "Try again",
    );
    expect(reported.map((error) => error.message)).toEqual(["exploded"]);
    const call = logged.mock.calls.find((args) => args[0] === BOUNDARY_LOG);
    // Only an allow-listed summary: a failure may quote a service reply.
    expect(call?.[1]).toEqual({ name: "Error" });
    expect(call?.[2]).toEqual(expect.stringContaining("Thrower"));
  });

  it("speaks the active locale", () => {
    localStorage.setItem("ombrevale-locale", "ja");
    render(
      <LocaleProvider>
        <ErrorBoundary>
          <Thrower value={new Error("x")} />
        </ErrorBoundary>
      </LocaleProvider>,
    );
    expect(screen.getByRole("button", { name: translate("ja", "tryAgain") })).toBeInTheDocument();
    localStorage.clear();
  });

  it("clears the failure when its reset key changes, and on Try again", async () => {
    function Page({ fail }: { readonly fail: boolean }) {
      if (fail) {
        throw new Error("page failed");
      }
      return <p>page</p>;
    }
    function Harness() {
      const [path, setPath] = useState("/a");
      const [broken, setBroken] = useState(true);
      return (
        <>
          <button type="button" onClick={() => setPath("/b")}>
            go
          </button>
          <button type="button" onClick={() => setBroken(false)}>
            mend
          </button>
          <ErrorBoundary resetKey={path}>
            <Page fail={broken && path === "/a"} />
          </ErrorBoundary>
        </>
      );
    }
    const user = userEvent.setup();
    const { unmount } = render(<Harness />);
    expect(screen.getByRole("alert")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "go" }));
    expect(screen.getByText("page")).toBeInTheDocument();
    unmount();

    render(<Harness />);
    await user.click(screen.getByRole("button", { name: "mend" }));
    // Mending alone does not clear it: the fallback stays until asked.
    expect(screen.getByRole("alert")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("page")).toBeInTheDocument();
  });
});
