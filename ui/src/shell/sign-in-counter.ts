// The number of sign-in changes since the interface started; screens that
// must start afresh on a new sign-in key themselves by it.
import { createContext, useContext } from "react";

export const SignInCounterContext = createContext(0);

export function useSignInCounter(): number {
  return useContext(SignInCounterContext);
}
