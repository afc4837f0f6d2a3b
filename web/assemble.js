// Puts the page together into one file: the template (index.html) with its style, its script,
// and the worker's source (the module followed by worker.js) inline, and a Content-Security-
// Policy that lets the page run exactly its own script (by hash) and fetch nothing at all.
//
//   node assemble.js WEB_DIR MODULE_JS OUT_HTML
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const [webDir, modulePath, outPath] = process.argv.slice(2);
const read = (name) => fs.readFileSync(path.join(webDir, name), 'utf8');

// Inline text must not end its own element early.
function inline(text, what) {
  if (/<\/(script|style)/i.test(text)) throw new Error(`${what} holds a closing script or style tag`);
  return text;
}

const pageJs = inline(read('page.js'), 'page.js');
const workerJs = inline(fs.readFileSync(modulePath, 'utf8') + '\n' + read('worker.js'), 'the worker');
const css = inline(read('page.css'), 'page.css');
const hash = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// default-src 'none' forbids every fetch, image, font, frame source and connection; the worker
// is made from a blob of the page's own text; WebAssembly needs 'wasm-unsafe-eval'. The preview
// frame (srcdoc) inherits this policy, so the converted HTML's inline style needs
// 'unsafe-inline' for styles (which, with no source allowed, can load nothing either).
const csp = [
  "default-src 'none'",
  `script-src ${hash(pageJs)} 'wasm-unsafe-eval'`,
  "worker-src blob:",
  "style-src 'unsafe-inline'",
  "img-src 'none'",
  "frame-src 'self'",
  "connect-src 'none'",
  "form-action 'none'",
  "base-uri 'none'",
].join('; ');

const html = read('index.html')
  .replace('{{CSP}}', () => csp)
  .replace('{{CSS}}', () => css)
  .replace('{{WORKER_JS}}', () => workerJs)
  .replace('{{PAGE_JS}}', () => pageJs);
fs.writeFileSync(outPath, html);
