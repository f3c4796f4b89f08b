// What a wallet's name must be before a wallet is made with it; the forms'
// buttons and the name field's message read this one rule.

/** A name counts once it holds more than white space. */
export function hasWalletName(name: string): boolean {
  return name.trim() !== "";
}
