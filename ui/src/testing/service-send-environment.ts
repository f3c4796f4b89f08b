// A Send screen's environment for tests against the development service in
// this process: the page's own payment requests and timers, a desktop program
// with normal access, and the parts each test supplies.
import { pagePaymentRequests } from "../send/payment-requests";
import type { SendEnvironment } from "../send/send-controller";
import { pageTimers } from "../shared/timers";

type Supplied = Pick<SendEnvironment, "native" | "session" | "readWithSession" | "storage" | "now" | "toast" | "cancels">;

export function serviceSendEnvironment(supplied: Supplied & Partial<SendEnvironment>): SendEnvironment {
  return {
    requests: pagePaymentRequests,
    desktop: true,
    isNormalAccessCurrent: () => true,
    timers: pageTimers,
    randomUUID: () => crypto.randomUUID(),
    refreshQueries: () => undefined,
    navigate: () => undefined,
    ...supplied,
  };
}
