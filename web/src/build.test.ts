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

  it('keeps the style sheet as written: ASCII, every rule and declaration in order', () => {
    const css = read(sheet);
    expect(/^[\x00-\x7f]*$/.test(css)).toBe(true);
    // Whitespace next to commas, child combinators and parentheses is not
    // significant; everything else (colour case included) is compared as written.
    const quick = '.platform-quick-actions';
    const d = (property: string, value: string, important = false) => [property, value, important];
    expect(parseSheet(css)).toEqual([
      { media: null, selector: '*', declarations: [d('margin', '0'), d('padding', '0'), d('box-sizing', 'border-box')] },
      { media: null, selector: 'html,body,#root', declarations: [d('height', '100%'), d('overflow', 'hidden')] },
      {
        media: null,
        selector: 'body',
        declarations: [
          d('font-family', '-apple-system,BlinkMacSystemFont,Segoe UI,Roboto,Helvetica Neue,Arial,sans-serif'),
          d('-webkit-font-smoothing', 'antialiased'),
          d('-moz-osx-font-smoothing', 'grayscale'),
        ],
      },
      { media: null, selector: '::-webkit-scrollbar', declarations: [d('width', '8px'), d('height', '8px')] },
      { media: null, selector: '::-webkit-scrollbar-track', declarations: [d('background', '#f1f1f1')] },
      {
        media: null,
        selector: '::-webkit-scrollbar-thumb',
        declarations: [d('background', '#c1c1c1'), d('border-radius', '4px')],
      },
      { media: null, selector: '::-webkit-scrollbar-thumb:hover', declarations: [d('background', '#a1a1a1')] },
      { media: null, selector: '.app-layout', declarations: [d('height', '100vh')] },
      { media: null, selector: '.app-sider', declarations: [d('background', '#f8f9fa')] },
      {
        media: null,
        selector: '.app-logo',
        declarations: [
          d('height', '64px'),
          d('display', 'flex'),
          d('align-items', 'center'),
          d('justify-content', 'center'),
          d('color', '#354d69'),
          d('border-bottom', '1px solid #DBE0E4'),
          d('box-shadow', 'inset 0 3px #526985'),
          d('font-size', '18px'),
          d('font-weight', '700'),
        ],
      },
      {
        media: null,
        selector: '.app-content',
        declarations: [d('padding', '24px'), d('overflow', 'auto'), d('background', '#f3f4f5')],
      },
      {
        media: null,
        selector: quick,
        declarations: [d('display', 'grid'), d('grid-template-columns', 'repeat(4,minmax(0,1fr))'), d('gap', '12px')],
      },
      // The cells must win over the kit's card-grid rule, which has more weight.
      {
        media: null,
        selector: `${quick}>div`,
        declarations: [d('border', '1px solid #DBE0E4', true), d('border-radius', '8px', true)],
      },
      {
        media: '(max-width: 900px)',
        selector: quick,
        declarations: [d('grid-template-columns', 'repeat(2,minmax(0,1fr))')],
      },
    ]);
  });
});

interface Rule {
  media: string | null;
  selector: string;
  declarations: [string, string, boolean][];
}

const tidy = (text: string) =>
  text
    .replace(/\s+/g, ' ')
    .replace(/\s*([,>])\s*/g, '$1')
    .replace(/\(\s+/g, '(')
    .replace(/\s+\)/g, ')')
    .trim();

/** The sheet's rules in order, each with its media condition and declarations. */
function parseSheet(css: string): Rule[] {
  const rules: Rule[] = [];
  let media: string | null = null;
  let selector: string | null = null;
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  let rest = text;
  for (const [whole, before, brace] of text.matchAll(/([^{}]*)([{}])/g)) {
    rest = rest.slice(whole.length);
    const prelude = tidy(before);
    if (brace === '{') {
      if (selector !== null) throw new Error(`nested block in ${selector}`);
      if (prelude.startsWith('@media ')) media = prelude.slice('@media '.length);
      else selector = prelude;
    } else if (selector !== null) {
      const declarations = before
        .split(';')
        .map((part) => part.trim())
        .filter(Boolean)
        .map((part): [string, string, boolean] => {
          const colon = part.indexOf(':');
          if (colon < 0) throw new Error(`not a declaration: ${part}`);
          const value = tidy(part.slice(colon + 1));
          const important = /!\s*important$/i.test(value);
          return [part.slice(0, colon).trim(), important ? tidy(value.replace(/!\s*important$/i, '')) : value, important];
        });
      rules.push({ media, selector, declarations });
      selector = null;
    } else {
      if (prelude) throw new Error(`text outside a rule: ${prelude}`);
      media = null;
    }
  }
  if (rest.trim() || selector !== null) throw new Error('unclosed rule');
  return rules;
}
