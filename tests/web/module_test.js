// The page's module in node, on the inputs its page never converts (it converts only what the
// bid accepts) and on those it does: each conversion's status, message, damage offset and
// output, and each identify object, against the command run on a file of the same name.
//
//   node module_test.js --module MWP1_JS --mwp1 MWP1 --samples DIR --work DIR
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { locked } = require('./locked');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
for (const need of ['module', 'mwp1', 'samples', 'work']) assert(args[need], `--${need} is missing`);

// The library's status values (mwp1_status) and output kinds (mwp1_format).
const OK = 0, ARGUMENT = 1, NOT_DOCUMENT = 4, REFUSED = 5, LOCKED = 6, PASSWORD = 7, DAMAGED = 8;
const kinds = { text: 0, html: 1, rtf: 2, odt: 3, trace: 4 };

// An AppleSingle (magic 0x00051600) or AppleDouble (0x00051607) file of version 2 with one
// entry, `id`, claiming `length` bytes: `body`, which follows the entry table.
function apple(magic, id, length, body) {
  const head = Buffer.alloc(26 + 12);
  head.writeUInt32BE(magic, 0);
  head.writeUInt32BE(0x00020000, 4);
  head.writeUInt16BE(1, 24);
  head.writeUInt32BE(id, 26);
  head.writeUInt32BE(head.length, 30);
  head.writeUInt32BE(length, 34);
  return Buffer.concat([head, body]);
}

// The command's status, output and one-line message (without "mwp1: NAME: "), run in the work
// folder; `verb` is its subcommand and options.
function command(work, verb, name, password) {
  const extra = password ? ['--password', password] : [];
  const run = spawnSync(args.mwp1, [...verb.split(' '), ...extra, name], { cwd: work, maxBuffer: 1 << 26 });
  const said = run.stderr.toString().trim();
  const prefix = `mwp1: ${name}: `;
  return { status: run.status, output: run.stdout, message: said.startsWith(prefix) ? said.slice(prefix.length) : said };
}

async function main() {
  const work = path.resolve(args.work);
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const letter = fs.readFileSync(path.join(args.samples, 'letter.wp'));
  const files = {
    'letter.wp': letter,
    'picture.wp': fs.readFileSync(path.join(args.samples, 'picture.wp')),
    'cut.wp': letter.subarray(0, 300),  // ends inside a footnote
    'locked.wp': locked(letter, 'SESAME'),
    'empty.wp': Buffer.alloc(0),
    'notes.txt': Buffer.from('Shopping list:\n- bread\n'),
    // Its data fork entry runs past the end: the wrapper is damaged, the letter still read.
    'single.wp': apple(0x00051600, 1, letter.length + 100, letter),
    // Damaged in its header: no data fork to read.
    'cut.hqx': Buffer.from('(This file must be converted with BinHex 4.0)\r\n:!!!\r\n'),
    '._header.wp': apple(0x00051607, 9, 32, Buffer.alloc(32)),  // Finder information only
  };
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(work, name), bytes);

  const m = await require(path.resolve(args.module))();
  const cString = (text) => {
    if (text === null) return 0;
    const n = m.lengthBytesUTF8(text) + 1;
    const p = m._malloc(n);
    m.stringToUTF8(text, p, n);
    return p;
  };
  const call = (name, password, body) => {
    const bytes = files[name];
    const data = m._malloc(Math.max(bytes.length, 1));
    m.HEAPU8.set(bytes, data);
    const cName = cString(name), cPassword = cString(password);
    try {
      return body(data, bytes.length, cName, cPassword);
    } finally {
      for (const p of [data, cName, cPassword]) if (p) m._free(p);
    }
  };
  const convert = (name, kind, password) => call(name, password, (data, size, cName, cPassword) => {
    const status = m._mwp1_web_convert(data, size, cName, kinds[kind], cPassword);
    const start = m._mwp1_web_output();
    return {
      status,
      message: m.UTF8ToString(m._mwp1_web_message()),
      damageOffset: m._mwp1_web_damage_offset(),
      output: Buffer.from(m.HEAPU8.slice(start, start + m._mwp1_web_output_size())),
    };
  });
  const identify = (name, password) => call(name, password, (data, size, cName, cPassword) =>
    JSON.parse(m.UTF8ToString(m._mwp1_web_identify(data, size, cName, cPassword))));
  const verdict = (name) => JSON.parse(command(work, 'identify --json', name).output.toString()).verdict;
  // The command's own words, where the page's are the same; otherwise the page's.
  const commands = (ran) => ran.message;

  // name, kind, password, status, message (a function of the command's run), output as the command's
  const cases = [
    ['letter.wp', 'html', null, OK, () => '', true],
    ['picture.wp', 'text', null, OK, () => '', true],
    ['picture.wp', 'rtf', null, OK, () => '', true],
    ['picture.wp', 'html', null, OK, () => '', true],  // its pictures' PNGs deflated
    ['locked.wp', 'rtf', 'sesame', OK, () => '', true],
    ['cut.wp', 'html', null, DAMAGED, commands, true],
    ['single.wp', 'text', null, DAMAGED, commands, true],
    ['cut.hqx', 'text', null, DAMAGED, commands, false],
    ['locked.wp', 'text', null, LOCKED, commands, false],
    ['locked.wp', 'text', 'SESAMF', PASSWORD, commands, false],
    ['._header.wp', 'text', null, REFUSED, commands, false],
    // The page has no --force: its refusals do not point at it.
    ['empty.wp', 'text', null, REFUSED, () => 'the file is empty', false],
    ['notes.txt', 'text', null, NOT_DOCUMENT,
      () => `not a Mac WordPerfect 1.0 document: ${verdict('notes.txt')}`, false],
    ['letter.wp', 'odt', null, OK, () => '', true],
    ['picture.wp', 'odt', null, OK, () => '', true],  // its pictures in the package
    ['cut.wp', 'odt', null, DAMAGED, commands, true],
    ['letter.wp', 'trace', null, ARGUMENT, () => 'no such output kind', false],
  ];
  for (const [name, kind, password, status, message, asCommand] of cases) {
    const what = `${name} ${kind}${password ? ' --password ' + password : ''}`;
    const got = convert(name, kind, password);
    const ran = kind !== 'trace' ? command(work, kind, name, password) : null;
    assert.strictEqual(got.status, status, `${what}: status (${got.message})`);
    assert.strictEqual(got.message, message(ran), `${what}: message`);
    const offset = ran && ran.message.match(/at offset (\d+)/);
    assert.strictEqual(got.damageOffset, status === DAMAGED ? Number(offset[1]) : -1, `${what}: offset`);
    if (asCommand) assert(got.output.equals(ran.output), `${what}: the output differs from the command's`);
    else assert.strictEqual(got.output.length, 0, `${what}: an output`);
  }

  // The identify object is the command's; the page's adds the wrapper's damage and counts no
  // pictures.
  for (const [name, password] of [...Object.keys(files).map((n) => [n, null]), ['locked.wp', 'sesame'],
    ['locked.wp', 'SESAMF']]) {
    const got = identify(name, password);
    const expected = JSON.parse(command(work, 'identify --json', name, password).output.toString());
    const damage = command(work, 'text', name).message.match(/^((?:AppleSingle|BinHex): .*) \(at offset (\d+)\)/);
    if (damage) {
      assert.strictEqual(got.damage, damage[1], `${name}: the damage`);
      assert.strictEqual(got.damageOffset, Number(damage[2]), `${name}: the damage's offset`);
    } else {
      assert(!('damage' in got), `${name}: damage`);
    }
    delete got.damage;
    delete got.damageOffset;
    delete expected.pictures;
    assert.deepStrictEqual(got, expected, `${name}: identify`);
  }
  console.log(`module test: ${cases.length} conversions and ${Object.keys(files).length + 2} ` +
    'identify objects as the command gives them');
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
