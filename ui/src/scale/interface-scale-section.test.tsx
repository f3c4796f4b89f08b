import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { LocaleProvider } from "../i18n";
import { invokeNative, isDesktopShell } from "../native/native-wallet";
import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { InterfaceScaleSection } from "./interface-scale-section";
import { InterfaceScaler } from "./interface-scaler";
import type { ScaleStorage } from "./scale-values";

const SAVED = "Applied immediately. Saved on this device.";
const NOT_SAVED = "The setting could not be saved on this device.";
const UNAVAILABLE = "Interface scaling is unavailable on this device.";

interface Pending {
  readonly percent: number;
  readonly answer: (refusal?: string) => void;
}

let fake: FakePageApi;
let pending: Pending[];
let uninstall: () => void;

beforeEach(() => {
  pending = [];
  fake = createFakePageApi().handle(
    "set_interface_scale",
    (args) =>
      new Promise((resolve, reject) => {
        pending.push({
          percent: (args as { percent: number }).percent,
          // The program refuses with a plain string, never an Error.
          // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
          answer: (refusal) => (refusal === undefined ? resolve(null) : reject(refusal)),
        });
      }),
  );
  uninstall = installFakePageApi(fake);
});

afterEach(() => {
  uninstall();
});

function scaler(storage: ScaleStorage | null = { getItem: () => null, setItem: () => undefined }) {
  return new InterfaceScaler({
    setScale: (percent) => invokeNative("set_interface_scale", { percent }),
    storage: () => storage,
    supported: isDesktopShell,
  });
}

function renderSection(own: InterfaceScaler, locale = "en-US") {
  const storage = { getItem: () => locale, setItem: () => undefined };
  return render(
    <LocaleProvider storage={storage}>
      <InterfaceScaleSection scaler={own} />
    </LocaleProvider>,
  );
}

const slider = () => screen.getByRole("slider");
/** A percentage as it reads, without the isolate around it. */
const seen = (text: string | null | undefined) => (text ?? "").replace(/[\u2066\u2069]/gu, "");
/** The value the section shows beside its label. */
const shownValue = () => seen(screen.getByText(/\d/, { selector: ".kel-scale-value" }).textContent);
/** The scale the slider announces. */
const announced = () => seen(slider().getAttribute("aria-valuetext"));
/** The marks under the slider, left to right. */
const marks = () => screen.getAllByText(/\d/, { selector: ".kel-scale-slider + div > span" }).map((mark) => seen(mark.textContent));

async function flush(): Promise<void> {
  await act(async () => {
    for (let round = 0; round < 10; round += 1) {
      await Promise.resolve();
    }
  });
}

/** Answers the oldest waiting application. */
async function answerNext(refusal?: string): Promise<number | undefined> {
  await flush();
  const next = pending.shift();
  next?.answer(refusal);
  await flush();
  return next?.percent;
}

describe("InterfaceScaleSection", () => {
  it("applies fast slider moves in order and shows the last answer", async () => {
    renderSection(scaler());
    for (const value of [105, 110, 115, 120, 125]) {
      fireEvent.change(slider(), { target: { value: String(value) } });
    }
    // The shown value follows the slider at once, before any answer.
    expect(shownValue()).toBe("125%");
    expect(announced()).toBe("125%");

    const order: (number | undefined)[] = [];
    for (let step = 0; step < 5; step += 1) {
      order.push(await answerNext());
      expect(pending.length).toBeLessThanOrEqual(1);
      // Earlier answers never pull the shown value back.
      expect(shownValue()).toBe("125%");
    }
    expect(order).toEqual([105, 110, 115, 120, 125]);
    expect(fake.argsOf("set_interface_scale")).toHaveLength(5);
    expect(screen.getByText(SAVED)).toBeInTheDocument();
    expect(slider()).toBeEnabled();
  });

  it.each([
    ["an older refusal is ignored when the newest change succeeds", ["refuse", "accept"], "115%", SAVED, true],
    ["the newest refusal marks the section failed", ["accept", "refuse"], "110%", UNAVAILABLE, false],
  ] as const)("%s", async (_case, answers, shown, status, enabled) => {
    renderSection(scaler());
    fireEvent.change(slider(), { target: { value: "110" } });
    fireEvent.change(slider(), { target: { value: "115" } });
    for (const answer of answers) {
      await answerNext(answer === "refuse" ? "Unable to apply interface scale" : undefined);
    }
    expect(shownValue()).toBe(shown);
    expect(screen.getByText(status)).toBeInTheDocument();
    expect(slider().hasAttribute("disabled")).toBe(!enabled);
    expect(screen.getByRole("button", { name: "Reset to default" }).hasAttribute("disabled")).toBe(!enabled);
  });

  it("stays failed until it is shown again", async () => {
    const own = scaler();
    const view = renderSection(own);
    fireEvent.change(slider(), { target: { value: "90" } });
    await answerNext("Unable to apply interface scale");
    expect(slider()).toBeDisabled();
    view.unmount();
    renderSection(own);
    expect(slider()).toBeEnabled();
    expect(screen.getByText(SAVED)).toBeInTheDocument();
  });

  it("says so in the error colour when the value could not be stored", async () => {
    const refusing: ScaleStorage = {
      getItem: () => null,
      setItem: () => {
        throw new DOMException("full", "QuotaExceededError");
      },
    };
    renderSection(scaler(refusing));
    fireEvent.change(slider(), { target: { value: "120" } });
    await answerNext();
    expect(screen.getByText(NOT_SAVED)).toHaveClass("text-danger");
    expect(shownValue()).toBe("120%");
    expect(slider()).toBeEnabled();
  });

  it("resets to 100", async () => {
    const own = scaler();
    const applying = own.apply(80);
    await answerNext();
    await applying;
    renderSection(own);
    expect(shownValue()).toBe("80%");
    fireEvent.click(screen.getByRole("button", { name: "Reset to default" }));
    expect(await answerNext()).toBe(100);
    expect(shownValue()).toBe("100%");
  });

  it("is disabled in a plain browser and says scaling is unavailable", () => {
    uninstall();
    uninstall = () => undefined;
    renderSection(scaler());
    expect(slider()).toBeDisabled();
    expect(screen.getByRole("button", { name: "Reset to default" })).toBeDisabled();
    expect(screen.getByText(UNAVAILABLE)).toBeInTheDocument();
    expect(shownValue()).toBe("100%");
    expect(marks()).toEqual(["75%", "100%", "125%"]);
  });

  // The scale is a percentage like any other: written as the locale writes one.
  it.each([
    ["de", "100\u00a0%", ["75\u00a0%", "100\u00a0%", "125\u00a0%"]],
    ["tr", "%100", ["%75", "%100", "%125"]],
    ["ar", "100\u200e%\u200e", ["75\u200e%\u200e", "100\u200e%\u200e", "125\u200e%\u200e"]],
  ] as const)("writes the scale as %s writes a percentage", (locale, shown, written) => {
    renderSection(scaler(), locale);
    expect(shownValue()).toBe(shown);
    expect(announced()).toBe(shown);
    expect(marks()).toEqual(written);
  });

  it("names its slider and speaks the user's language", () => {
    renderSection(scaler(), "de");
    expect(screen.getByRole("slider", { name: "Oberflächengröße" })).toHaveAttribute(
      "id",
      "ombrevale-interface-scale",
    );
    expect(screen.getByText("Sofort angewendet. Auf diesem Gerät gespeichert.")).toBeInTheDocument();
  });
});
