// The types behind wiring/hooks.js: each entry of its table carries the
// signature of its hook, so that a hook is declared in one place and the
// type check sees every call and every provider against it.

type AnyFunction = (...args: any[]) => any;

/** A hook one module provides: that module's path, typed with the hook's signature. */
export type Provider<F extends AnyFunction> = string & { readonly signature?: F };

/** A hook several modules provide, every provider run in turn: their paths, typed with the hook's signature. */
export type Providers<F extends (...args: any[]) => void> = readonly string[] & { readonly signature?: F };

/** The hooks of a provider table, by name, with their signatures. */
export type HooksOf<Table> = {
  readonly [Name in keyof Table]: Table[Name] extends { readonly signature?: infer F } ? F : never;
};
