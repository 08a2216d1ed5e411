import { invoke } from './invoke';

afterEach(() => {
  delete window.__TOVRIK__;
});

describe('invoke', () => {
  it('hands the three values to the bridge unchanged and returns its answer', async () => {
    const answer = { os: 'windows' };
    const bridgeInvoke = vi.fn().mockResolvedValue(answer);
    window.__TOVRIK__ = { invoke: bridgeInvoke };
    const args = { name: 'Tovrik User', nested: { list: [1, 2] } };
    const options = { headers: { a: 'b' } };

    await expect(invoke('greet', args, options)).resolves.toBe(answer);
    expect(bridgeInvoke).toHaveBeenCalledTimes(1);
    const [cmd, passedArgs, passedOptions] = bridgeInvoke.mock.calls[0];
    expect(cmd).toBe('greet');
    expect(passedArgs).toBe(args);
    expect(passedOptions).toBe(options);
  });

  it('sends an empty object when no arguments are given', async () => {
    const bridgeInvoke = vi.fn().mockResolvedValue(null);
    window.__TOVRIK__ = { invoke: bridgeInvoke };
    await invoke('get_system_info');
    expect(bridgeInvoke).toHaveBeenCalledWith('get_system_info', {}, undefined);
  });

  it('passes the host error text through as the rejection', async () => {
    window.__TOVRIK__ = { invoke: vi.fn().mockRejectedValue('Command plugin:fs|read not allowed by ACL') };
    await expect(invoke('plugin:fs|read')).rejects.toBe('Command plugin:fs|read not allowed by ACL');
  });

  it.each([
    ['no bridge object', undefined],
    ['a bridge without invoke', {}],
  ])('rejects rather than throws with %s', async (_, bridge) => {
    (window as { __TOVRIK__?: unknown }).__TOVRIK__ = bridge;
    let result: Promise<unknown> | undefined;
    expect(() => {
      result = invoke('greet', { name: 'x' });
    }).not.toThrow();
    await expect(result).rejects.toThrow(/bridge/);
  });

  it('turns a bridge that throws synchronously into a rejection', async () => {
    window.__TOVRIK__ = {
      invoke: () => {
        throw new Error('transport gone');
      },
    };
    let result: Promise<unknown> | undefined;
    expect(() => {
      result = invoke('greet');
    }).not.toThrow();
    await expect(result).rejects.toThrow('transport gone');
  });
});
