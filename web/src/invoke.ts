// The host injects this object on the page's window before the page script
// runs. It carries the call (and its per-start key) to the host and settles
// the promise with the command's JSON result or the host's error text.
export interface HostBridge {
  invoke(cmd: string, args: Record<string, unknown>, options?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __TOVRIK__?: HostBridge;
  }
}

/**
 * Calls a host command. The three values go to the bridge unchanged and in
 * this order. Being async, every failure, a missing bridge included, comes
 * back as a rejected promise and never as an exception at the call site.
 */
export async function invoke<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
  options?: unknown,
): Promise<T> {
  const bridge = window.__TOVRIK__;
  if (!bridge || typeof bridge.invoke !== 'function') {
    throw new Error(`host bridge unavailable: cannot invoke ${cmd}`);
  }
  return (await bridge.invoke(cmd, args, options)) as T;
}
