// The agreement data this build carries: the placeholder until the owners'
// agreement data arrives, which takes its place here.
import type { AgreementData } from "./agreement-data";
import { PLACEHOLDER_AGREEMENTS } from "./placeholder-agreements";

export const BUILT_IN_AGREEMENTS: AgreementData = PLACEHOLDER_AGREEMENTS;
