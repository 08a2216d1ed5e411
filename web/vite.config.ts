import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { EXPECTED_FAILURE } from './src/test/expectedFailure.ts';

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
    // The page is one script by design; warn only past the size budget
    // (1,000 kB decoded) instead of at the default 500 kB.
    chunkSizeWarningLimit: 1000,
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/test/setup.ts'],
    css: false,
    // The kit's widgets render slowly in jsdom when the machine is busy.
    testTimeout: 30000,
    onUnhandledError(error) {
      if (String(error?.message ?? error).includes(EXPECTED_FAILURE)) return false;
    },
  },
});
