import '@testing-library/jest-dom/vitest';

// Files that run in the node environment (the build check) have no window.
if (typeof window !== 'undefined') {
  installBrowserStubs();
}

function installBrowserStubs() {
  // jsdom has no matchMedia; the kit's grid and form breakpoints need one.
  if (!window.matchMedia) {
    Object.defineProperty(window, 'matchMedia', {
      writable: true,
      configurable: true,
      value: (query: string) => ({
        matches: false,
        media: query,
        onchange: null,
        addListener: () => {},
        removeListener: () => {},
        addEventListener: () => {},
        removeEventListener: () => {},
        dispatchEvent: () => false,
      }),
    });
  }

  // jsdom does not implement pseudo-element styles and warns when asked;
  // the kit asks (scroll-bar measurement), so answer for the element itself.
  const getComputedStyleForElement = window.getComputedStyle.bind(window);
  window.getComputedStyle = (element: Element) => getComputedStyleForElement(element);
}
