// The module's speed against the native command, measured in the same run, and the page's size.
//   node bench.js --module MWP1_JS --page INDEX_HTML --mwp1 MWP1 --rounds N [--kinds K,K] DOCUMENT...
// For each document and output kind: the best of N rounds of the module's conversion (in this
// node process, the module started once) and of the whole native command (its process start
// included, its output thrown away), their ratio, and whether the two outputs are equal.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const crypto = require('crypto');
const { spawnSync } = require('child_process');

const args = { rounds: '3', documents: [] };
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a.startsWith('--')) args[a.slice(2)] = process.argv[++i];
  else args.documents.push(a);
}

const allKinds = { text: 0, html: 1, rtf: 2, odt: 3 };
// --kinds text,html: only those (all four by default).
const kinds = Object.fromEntries((args.kinds || Object.keys(allKinds).join(',')).split(',')
  .map((k) => {
    if (!(k in allKinds)) throw new Error(`--kinds: no kind ${k} (${Object.keys(allKinds)})`);
    return [k, allKinds[k]];
  }));
const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e9;
const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

function pageSize(file) {
  const bytes = fs.readFileSync(file);
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  const brotli = zlib.brotliCompressSync(bytes).length;
  const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
  console.log(`Page: ${path.basename(file)} ${kb(bytes.length)} (${bytes.length} bytes), gzip -9 ` +
    `${kb(gzip)}, brotli ${kb(brotli)}; target under 1 MB, under 400 KB compressed`);
}

function nativeRun(kind, document) {
  const sink = fs.openSync('/dev/null', 'w');
  const start = process.hrtime.bigint();
  const run = spawnSync(args.mwp1, [kind, document], { stdio: ['ignore', sink, 'inherit'] });
  const t = seconds(start);
  fs.closeSync(sink);
  if (run.status !== 0) throw new Error(`mwp1 ${kind} ${document}: status ${run.status}`);
  return t;
}

function moduleRun(m, kind, input, name) {
  const start = process.hrtime.bigint();
  const status = m._mwp1_web_convert(input.data, input.size, name, kinds[kind], 0);
  const t = seconds(start);
  if (status !== 0) throw new Error(`module ${kind}: ${m.UTF8ToString(m._mwp1_web_message())}`);
  return t;
}

async function main() {
  if (args.page) pageSize(args.page);
  const startModule = process.hrtime.bigint();
  const m = await require(path.resolve(args.module))();
  console.log(`Module start (compile and instantiate): ${(seconds(startModule) * 1000).toFixed(0)} ms`);
  const rounds = Math.max(1, Number(args.rounds));
  console.log(`Best of ${rounds} rounds, the two in alternation; speed = native time / module time\n`);
  console.log('document            kind   native s   module s   speed   MB/s (module)   same output');
  for (const document of args.documents) {
    const bytes = fs.readFileSync(document);
    const base = path.basename(document);
    const input = { data: m._malloc(bytes.length), size: bytes.length };
    m.HEAPU8.set(bytes, input.data);
    const n = m.lengthBytesUTF8(base) + 1;
    const name = m._malloc(n);
    m.stringToUTF8(base, name, n);
    for (const kind of Object.keys(kinds)) {
      let native = Infinity;
      let module = Infinity;
      for (let r = 0; r < rounds; ++r) {
        native = Math.min(native, nativeRun(kind, document));
        module = Math.min(module, moduleRun(m, kind, input, name));
      }
      const out = m.HEAPU8.subarray(m._mwp1_web_output(), m._mwp1_web_output() + m._mwp1_web_output_size());
      const expected = spawnSync(args.mwp1, [kind, document], { maxBuffer: 1 << 30 }).stdout;
      const same = digest(out) === digest(expected) ? 'yes' : 'NO';
      console.log(`${base.padEnd(20)}${kind.padEnd(7)}${native.toFixed(3).padStart(8)}` +
        `${module.toFixed(3).padStart(11)}${(native / module).toFixed(2).padStart(8)}` +
        `${(bytes.length / 1048576 / module).toFixed(1).padStart(16)}   ${same}`);
      if (same !== 'yes') console.error(`${base} ${kind}: the module's output differs from the command's`);
    }
    m._free(input.data);
    m._free(name);
  }
}

main().catch((e) => { console.error(e && e.stack || e); process.exit(1); });
