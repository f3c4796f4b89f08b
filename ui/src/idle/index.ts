// The idle-lock guard and the security poller: mount <IdleLockGuard> around
// the gates and <SecurityPoller /> inside the main layout.
export type { IdleGuardDeps } from "./idle-guard-service";
export { GUARD_HEARTBEAT_INTERVAL_MS, IdleGuardService, pageIdleGuardDeps } from "./idle-guard-service";
export type { IdleLockDialogProps } from "./idle-lock-dialog";
export { IdleLockDialog } from "./idle-lock-dialog";
export type { IdleLockGuardProps } from "./idle-lock-guard";
export { IdleLockGuard } from "./idle-lock-guard";
export type { IdleLockTexts } from "./idle-lock-texts";
export { IDLE_LOCK_TEXTS, idleLockTexts } from "./idle-lock-texts";
export type { SecurityPollerProps } from "./security-poller";
export { SecurityPoller } from "./security-poller";
export type { SecurityPollerDeps } from "./security-poller-service";
export {
  AUDIT_UPLOAD_PERIOD_MS,
  pageSecurityPollerDeps,
  POLLER_HEARTBEAT_INTERVAL_MS,
  SECURITY_STATUS_PERIOD_MS,
  SecurityPollerService,
} from "./security-poller-service";
