// @vitest-environment node
// Builds the page as the release does and checks what the host will embed:
// the document's exact head order and attributes, and a style sheet that
// the build passed through untouched.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';

const webRoot = new URL('..', import.meta.url).pathname;
let outDir: string;
let files: string[];
let script: string;
let sheet: string;

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'tovrik-web-'));
  await build({ root: webRoot, logLevel: 'silent', build: { outDir, emptyOutDir: true } });
  files = readdirSync(outDir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name).slice(outDir.length))
    .sort();
  script = files.find((f) => f.endsWith('.js')) ?? '';
  sheet = files.find((f) => f.endsWith('.css')) ?? '';
}, 60_000);

afterAll(() => {
  rmSync(outDir, { recursive: true, force: true });
});

function read(path: string) {
  return readFileSync(join(outDir, path), 'utf8');
}

describe('built page', () => {
  it('is exactly one document, one script and one style sheet', () => {
    expect(files).toEqual([script, sheet, '/index.html'].sort());
    expect(script).toMatch(/^\/assets\/index-[\w-]+\.js$/);
    expect(sheet).toMatch(/^\/assets\/index-[\w-]+\.css$/);
  });

  it('has the document head in the required order, script before style sheet', () => {
    const html = read('/index.html');
    expect(html).toMatch(/^<!doctype html>\s*<html lang="zh-CN">/i);
    const head = html.slice(html.indexOf('<head>') + 6, html.indexOf('</head>'));
    const body = html.slice(html.indexOf('<body>') + 6, html.indexOf('</body>'));

    // Start tags of the head in document order, with their attributes.
    const tags = [...head.matchAll(/<([a-z]+)((?:\s+[a-z-]+(?:="[^"]*")?)*)\s*\/?>/g)].map((m) => ({
      tag: m[1],
      attrs: Object.fromEntries([...m[2].matchAll(/([a-z-]+)(?:="([^"]*)")?/g)].map((a) => [a[1], a[2] ?? ''])),
    }));
    expect(tags).toEqual([
      { tag: 'meta', attrs: { charset: 'UTF-8' } },
      { tag: 'link', attrs: { rel: 'icon', type: 'image/svg+xml', href: expect.stringMatching(/^\/[^/]+\.svg$/) } },
      { tag: 'meta', attrs: { name: 'viewport', content: 'width=device-width, initial-scale=1.0' } },
      { tag: 'title', attrs: {} },
      { tag: 'style', attrs: {} },
      // crossorigin is present with no value
      { tag: 'script', attrs: { type: 'module', crossorigin: '', src: script } },
      { tag: 'link', attrs: { rel: 'stylesheet', crossorigin: '', href: sheet } },
    ]);
    expect(head).toContain('<title>Tovrik Desktop</title>');
    expect(head).toContain('<script type="module" crossorigin src="' + script + '"></script>');
    const style = head.match(/<style>([\s\S]*?)<\/style>/)![1];
    expect(style.replace(/\s+/g, ' ').trim()).toBe(
      'html, body, #root { margin: 0; padding: 0; height: 100%; overflow: hidden; }',
    );
    // The icon is no asset: nothing in the page depends on it.
    expect(files).not.toContain(tags[1].attrs.href);

    expect(body.trim()).toBe('<div id="root"></div>');
  });

  it('keeps the style sheet as written: ASCII, rule order, colour case, media query', () => {
    const css = read(sheet);
    expect(/^[\x00-\x7f]*$/.test(css)).toBe(true);
    const selectors = [...css.replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/([^{}]+)\{/g)].map((m) =>
      m[1].replace(/\s+/g, ' ').trim(),
    );
    expect(selectors).toEqual([
      '*',
      'html, body, #root',
      'body',
      '::-webkit-scrollbar',
      '::-webkit-scrollbar-track',
      '::-webkit-scrollbar-thumb',
      '::-webkit-scrollbar-thumb:hover',
      '.app-layout',
      '.app-sider',
      '.app-logo',
      '.app-content',
      '.platform-quick-actions',
      '.platform-quick-actions > div',
      '@media (max-width: 900px)',
      '.platform-quick-actions',
    ]);
    expect(css).toContain('border-bottom: 1px solid #DBE0E4;');
    expect(css).toContain(
      'font-family: -apple-system, BlinkMacSystemFont, Segoe UI, Roboto, Helvetica Neue, Arial, sans-serif;',
    );
  });
});
