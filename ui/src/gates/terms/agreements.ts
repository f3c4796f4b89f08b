// The agreement data this build carries: the consent program's, texts,
// fingerprints and review status alike (ui/scripts/consent-agreements.ts
// says which file).
import consentAgreements from "virtual:consent-agreements";

import type { AgreementData } from "./agreement-data";
import { agreementDataFromConsent } from "./consent-agreement-data";

export const BUILT_IN_AGREEMENTS: AgreementData = agreementDataFromConsent(consentAgreements);
