// Puts a fake page API into a browser page: the page finds it where the
// desktop program puts its own, before any of its scripts run, and every
// invoke, listen and unlisten is answered by the fake in the test process.
// Emitting on the fake delivers into the page.
import type { Page } from "playwright-core";

import type { FakePageApi } from "../../src/testing/fake-page-api";

interface PageSide {
  __fakePageApiInvoke(command: string, args: unknown): Promise<{ ok: boolean; value?: unknown; error?: unknown }>;
  __fakePageApiListen(event: string, id: number): Promise<void>;
  __fakePageApiUnlisten(id: number): Promise<void>;
  __fakePageApiDeliver(id: number, payload: unknown): void;
  __fakePageApiVersion(): Promise<string>;
  __fakePageApiCopy(text: string): Promise<{ ok: boolean; error?: unknown }>;
  __WEBVIEW__: unknown;
}

export async function installFakePageApiInPage(page: Page, fake: FakePageApi): Promise<void> {
  const unlisteners = new Map<number, () => Promise<void>>();
  await page.exposeFunction("__fakePageApiInvoke", async (command: string, args: object) => {
    try {
      return { ok: true, value: await fake.api.invoke(command, args) };
    } catch (error: unknown) {
      return { ok: false, error };
    }
  });
  await page.exposeFunction("__fakePageApiVersion", () => fake.api.appVersion());
  await page.exposeFunction("__fakePageApiCopy", async (text: string) => {
    try {
      await fake.api.copySecret(text);
      return { ok: true };
    } catch (error: unknown) {
      return { ok: false, error };
    }
  });
  await page.exposeFunction("__fakePageApiListen", async (event: string, id: number) => {
    const deliver = (payload: unknown) =>
      page.evaluate(
        ([target, value]) => {
          (window as unknown as PageSide).__fakePageApiDeliver(target, value);
        },
        [id, payload] as const,
      );
    // The fake waits for each delivery when it emits.
    unlisteners.set(id, await fake.listen(event, deliver));
  });
  await page.exposeFunction("__fakePageApiUnlisten", async (id: number) => {
    await unlisteners.get(id)?.();
    unlisteners.delete(id);
  });
  await page.addInitScript(() => {
    const side = window as unknown as PageSide;
    const handlers = new Map<number, (payload: unknown) => void>();
    let nextId = 1;
    side.__fakePageApiDeliver = (id, payload) => handlers.get(id)?.(payload);
    const api = {
      async invoke(command: string, args?: unknown) {
        const bytes =
          args instanceof ArrayBuffer
            ? new Uint8Array(args)
            : ArrayBuffer.isView(args)
              ? new Uint8Array(args.buffer, args.byteOffset, args.byteLength)
              : undefined;
        const reply = await side.__fakePageApiInvoke(command, bytes ? Array.from(bytes) : args);
        if (!reply.ok) {
          // The program refuses with its plain string, passed on as it is.
           
          throw reply.error;
        }
        return reply.value;
      },
      async listen(event: string, handler: (payload: unknown) => void) {
        const id = nextId++;
        handlers.set(id, handler);
        await side.__fakePageApiListen(event, id);
        return async () => {
          handlers.delete(id);
          await side.__fakePageApiUnlisten(id);
        };
      },
      appVersion: () => side.__fakePageApiVersion(),
      closeWindow: () => Promise.resolve(),
      async copySecret(text: string) {
        const reply = await side.__fakePageApiCopy(text);
        if (!reply.ok) {
          // The program refuses with its plain string, passed on as it is.
          throw reply.error;
        }
      },
    };
    Object.defineProperty(window, "__WEBVIEW__", { value: Object.freeze(api) });
  });
}
