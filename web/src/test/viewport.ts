// A viewport of a chosen width for jsdom: `matchMedia` answers width queries
// against it and tells the listeners of each query whose answer changes,
// as a browser does when its window is resized.

type Listener = (event: { matches: boolean; media: string }) => void;

interface Query {
  media: string;
  matches: boolean;
  listeners: Set<Listener>;
}

let width = 1280;
const queries: Query[] = [];

function evaluate(media: string): boolean {
  const limits = [...media.matchAll(/\((max|min)-width:\s*([\d.]+)px\)/g)];
  return limits.every(([, kind, value]) => (kind === 'max' ? width <= Number(value) : width >= Number(value)));
}

/** Installs the viewport at that width; the stub of the test set-up comes back with `vi.unstubAllGlobals`. */
export function installViewport(initialWidth: number) {
  width = initialWidth;
  queries.length = 0;
  vi.stubGlobal('matchMedia', (media: string) => {
    const query: Query = { media, matches: evaluate(media), listeners: new Set() };
    queries.push(query);
    return {
      media,
      get matches() {
        return query.matches;
      },
      onchange: null,
      addListener: (listener: Listener) => query.listeners.add(listener),
      removeListener: (listener: Listener) => query.listeners.delete(listener),
      addEventListener: (_: string, listener: Listener) => query.listeners.add(listener),
      removeEventListener: (_: string, listener: Listener) => query.listeners.delete(listener),
      dispatchEvent: () => false,
    };
  });
}

/** Resizes the viewport: every query whose answer changes tells its listeners. */
export function resizeViewport(newWidth: number) {
  width = newWidth;
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: newWidth });
  for (const query of queries) {
    const matches = evaluate(query.media);
    if (matches === query.matches) continue;
    query.matches = matches;
    for (const listener of [...query.listeners]) listener({ matches, media: query.media });
  }
  window.dispatchEvent(new Event('resize'));
}
