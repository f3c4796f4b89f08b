// The gates between the application root and the routes, outermost first:
//
//   <TermsGate>
//     <AccessGate renderRecoveryPanel=... renderExistingWalletsPanel=...>
//       <WalletGate>{routes}</WalletGate>
//     </AccessGate>
//   </TermsGate>
//
// They need the locale provider and the router above them; screens inside
// read the access gate through useAccess.
export type { TermsEnvironment, TermsGateProps } from "./terms/TermsGate";
export { TermsGate } from "./terms/TermsGate";
export type { AccessGateProps, ExistingWalletsPanelProps } from "./access/AccessGate";
export { AccessGate } from "./access/AccessGate";
export type { AccessContextValue } from "./access/access-context";
export { OUTSIDE_ACCESS_GATE, useAccess } from "./access/access-context";
export type { ExistingWalletAnswer } from "./access/access-gate-machine";
export type { WalletGateProps } from "./wallet/WalletGate";
export { WalletGate } from "./wallet/WalletGate";
export type { SecurityHoldScreenProps } from "./hold/SecurityHoldScreen";
export { SecurityHoldScreen } from "./hold/SecurityHoldScreen";
