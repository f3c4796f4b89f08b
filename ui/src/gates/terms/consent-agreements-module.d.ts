// The consent program's agreement data, as its generator wrote it
// (resolved by ui/scripts/consent-agreements.ts). Typed as unknown: the gate
// checks its shape before using it.
declare module "virtual:consent-agreements" {
  const data: unknown;
  export default data;
}
