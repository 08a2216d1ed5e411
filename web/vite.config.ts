import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Failures that a test provokes on purpose and that the page, by design,
// leaves unhandled: the pages attach no rejection handler to host calls.
const EXPECTED_UNHANDLED = 'expected host failure';

export default defineConfig({
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // One script and one style sheet; the host embeds whatever lands in dist.
    assetsInlineLimit: 0,
    // The style sheets go out as written: the minifier would reorder
    // declarations, lower-case colours and rewrite the media query.
    cssMinify: false,
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/test/setup.ts'],
    css: false,
    onUnhandledError(error) {
      if (String(error?.message ?? error).includes(EXPECTED_UNHANDLED)) return false;
    },
  },
});
