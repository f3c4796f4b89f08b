// Sets a member that property listings skip, so that printing or serialising
// an error shows its summary and never the reply body it carries.
export function defineHidden<T extends object, K extends string>(
  target: T,
  key: K,
  value: unknown,
): void {
  Object.defineProperty(target, key, { value, enumerable: false, writable: false, configurable: true });
}
