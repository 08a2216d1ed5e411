import { vi } from 'vitest';
import type { HostBridge } from '../invoke';
import { EXPECTED_FAILURE } from './expectedFailure';

/** A promise settled from outside, for answers that arrive later. */
export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}


export type Answer = { value: unknown } | { error: string } | 'pending';

/**
 * Installs a bridge on the window that answers each command from the table
 * (at once, with a rejection, or never). Returns the mock to inspect calls.
 */
export function installBridge(answers: Record<string, Answer> = {}) {
  const mock = vi.fn<HostBridge['invoke']>((cmd) => {
    const answer = answers[cmd] ?? { error: `unknown command ${cmd}` };
    if (answer === 'pending') return new Promise(() => {});
    if ('error' in answer) return Promise.reject(`${EXPECTED_FAILURE}: ${answer.error}`);
    return Promise.resolve(answer.value);
  });
  window.__TOVRIK__ = { invoke: mock };
  return mock;
}

export const SYSTEM_INFO = { os: 'windows', arch: 'x86_64', version: '0.0.2' };
export const GREETING = 'Hello, Tovrik User! Welcome to Tovrik Desktop.';
