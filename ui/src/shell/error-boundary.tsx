// Keeps a rendering failure inside the part of the interface that failed.
import type { ErrorInfo, ReactNode } from "react";
import { Component } from "react";

import { loggableError } from "../api/loggable-error";
import { useTranslation } from "../i18n";

export const BOUNDARY_LOG = "ErrorBoundary caught an error:";

/** A thrown value as an Error: a text becomes its message, anything else its JSON or string form. */
export function toError(value: unknown): Error {
  if (value instanceof Error) {
    return value;
  }
  if (typeof value === "string") {
    return new Error(value);
  }
  let text: string | undefined;
  try {
    text = JSON.stringify(value);
  } catch {
    text = undefined;
  }
  return new Error(text ?? String(value));
}

let reportRenderFailure: ((error: Error) => void) | undefined;

/** Tells `report` of every failure any boundary catches (the boot logs them). */
export function setRenderFailureReporter(report: ((error: Error) => void) | undefined): void {
  reportRenderFailure = report;
}

export interface FallbackProps {
  readonly error: Error;
  /** Clears the failure and renders the children again. */
  readonly reset: () => void;
}

export interface ErrorBoundaryProps {
  readonly children?: ReactNode;
  /** A change of this value clears the failure (the page path, for pages). */
  readonly resetKey?: unknown;
  readonly fallback?: (props: FallbackProps) => ReactNode;
}

interface ErrorBoundaryState {
  readonly error: Error | null;
  readonly resetKey: unknown;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { error: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(value: unknown): Partial<ErrorBoundaryState> {
    return { error: toError(value) };
  }

  static getDerivedStateFromProps(
    props: ErrorBoundaryProps,
    state: ErrorBoundaryState,
  ): Partial<ErrorBoundaryState> | null {
    if (Object.is(props.resetKey, state.resetKey)) {
      return null;
    }
    return { error: null, resetKey: props.resetKey };
  }

  override componentDidCatch(value: unknown, info: ErrorInfo): void {
    const error = toError(value);
    // An allow-listed summary only: a failure may quote a service reply.
    console.error(BOUNDARY_LOG, loggableError(error), info.componentStack);
    reportRenderFailure?.(error);
  }

  private readonly reset = (): void => {
    this.setState({ error: null });
  };

  override render(): ReactNode {
    const { error } = this.state;
    if (error === null) {
      return this.props.children;
    }
    const fallback = this.props.fallback ?? defaultFallback;
    return fallback({ error, reset: this.reset });
  }
}

function defaultFallback({ reset }: FallbackProps): ReactNode {
  return <DefaultFallback reset={reset} />;
}

function DefaultFallback({ reset }: { readonly reset: () => void }) {
  const { t } = useTranslation();
  return (
    <div role="alert" className="flex flex-col items-center justify-center gap-4 p-8 text-center">
      <h2 className="text-xl font-semibold">{t("somethingWentWrong")}</h2>
      <p className="kel-muted max-w-md">{t("appErrorDescription")}</p>
      <button type="button" className="kel-button-primary rounded-md px-4 py-2" onClick={reset}>
        {t("tryAgain")}
      </button>
    </div>
  );
}
