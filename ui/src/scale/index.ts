// The interface scale's public face: the boot step and the Settings section.
export type { InterfaceScaleSectionProps } from "./interface-scale-section";
export { InterfaceScaleSection } from "./interface-scale-section";
export type { ScaleAnswer } from "./interface-scaler";
export {
  applyStoredInterfaceScale,
  clearInterfaceZoom,
  InterfaceScaler,
  interfaceScale,
} from "./interface-scaler";
export { INTERFACE_SCALE_STORAGE_KEY, normaliseInterfaceScale } from "./scale-values";
