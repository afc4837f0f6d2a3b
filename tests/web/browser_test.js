// The page in Debian's Chromium, headless, from its file:// URL: the letter, the MacBinary
// sample, a locked copy of the letter and a text file go into the file input; the verdicts, the
// password prompt, the preview's text, every download (byte for byte against the command's
// output of the same kind) and the page's requests (none may leave it) are checked.
//
//   node browser_test.js --page INDEX_HTML --mwp1 MWP1 --samples DIR --work DIR [--screenshot PNG]
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { locked } = require('./locked');
const puppeteer = require('puppeteer-core');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
for (const need of ['page', 'mwp1', 'samples', 'work']) assert(args[need], `--${need} is missing`);

const PASSWORD = 'SESAME';

// The command's output; status 1 (a damaged document) still writes what came before the damage.
function mwp1(kind, file, password) {
  const extra = password ? ['--password', password] : [];
  const run = spawnSync(args.mwp1, [kind, ...extra, file], { maxBuffer: 1 << 26 });
  assert(run.status === 0 || run.status === 1, `mwp1 ${kind} ${file}: ${run.stderr}`);
  return run.stdout;
}

const words = (text) => text.replace(/\s+/g, ' ').trim();

async function waitFor(check, what, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function main() {
  const work = path.resolve(args.work);
  fs.rmSync(work, { recursive: true, force: true });
  const inputs = path.join(work, 'inputs');
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(inputs, { recursive: true });
  fs.mkdirSync(downloads);
  const letter = fs.readFileSync(path.join(args.samples, 'letter.wp'));
  const files = {
    'letter.wp': letter,
    'macbinary.wp': fs.readFileSync(path.join(args.samples, 'macbinary.wp')),
    'locked.wp': locked(letter, PASSWORD),
    'damaged.wp': letter.subarray(0, 300),  // ends inside a footnote
    'notes.txt': Buffer.from('Shopping list:\n- bread\n- “good” coffee\n'),
  };
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(inputs, name), bytes);
  const at = (name) => path.join(inputs, name);

  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files=false'],
  });
  const requests = [];
  const problems = [];
  try {
    const page = await browser.newPage();
    const pageUrl = 'file://' + path.resolve(args.page);
    page.on('request', (r) => requests.push(r.url()));
    page.on('pageerror', (e) => problems.push('page error: ' + e.message));
    let probing = false;  // the policy's own refusals are expected while it is probed
    page.on('console', (m) => {
      if (m.type() === 'error' && !probing) problems.push('console: ' + m.text());
    });
    // Requests of every target, the worker's too, at the DevTools protocol's level.
    browser.on('targetcreated', async (target) => {
      const session = await target.createCDPSession().catch(() => null);
      if (!session) return;
      session.on('Network.requestWillBeSent', (e) => requests.push(e.request.url));
      await session.send('Network.enable').catch(() => {});
    });
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.setViewport({ width: 1100, height: 1400 });
    await page.goto(pageUrl, { waitUntil: 'load' });

    const input = await page.$('#files');
    await input.uploadFile(...Object.keys(files).map(at));
    const card = (name) => `li.document[data-name="${name}"]`;
    await waitFor(() => page.$$eval('li.document[data-verdict]', (l) => l.length === 5), 'five verdicts');

    // The verdicts, as identify gives them.
    for (const name of ['letter.wp', 'macbinary.wp', 'damaged.wp', 'notes.txt']) {
      // identify's status is 1 for a file that is no document; its verdict is still written.
      const run = spawnSync(args.mwp1, ['identify', '--json', at(name)]);
      const expected = JSON.parse(run.stdout.toString().trim());
      const shown = await page.$eval(card(name), (li) => ({
        verdict: li.querySelector('.verdict').textContent,
        reasons: [...li.querySelectorAll('.reasons li')].map((r) => r.textContent),
        kind: li.dataset.verdict,
        actions: !li.querySelector('.actions').hidden,
      }));
      assert.strictEqual(shown.verdict, expected.verdict, name);
      assert.deepStrictEqual(shown.reasons, expected.reasons, name);
      assert.strictEqual(shown.kind, expected.isMacWordPerfect1 ? 'document' : 'other', name);
      assert.strictEqual(shown.actions, expected.isMacWordPerfect1, name);
    }

    // The locked letter asks for its password; a wrong one is told so, the right one opens it.
    const lockedCard = card('locked.wp');
    assert.strictEqual(await page.$eval(lockedCard, (li) => li.dataset.verdict), 'locked');
    assert(await page.$eval(lockedCard, (li) => !li.querySelector('form.password').hidden));
    assert(await page.$eval(lockedCard, (li) => li.querySelector('.actions').hidden));
    const typePassword = async (text) => {
      await page.$eval(`${lockedCard} .password-input`, (i) => { i.value = ''; });
      await page.type(`${lockedCard} .password-input`, text);
      await page.keyboard.press('Enter');
    };
    await typePassword('wrong');
    await waitFor(() => page.$eval(`${lockedCard} .password-message`, (m) => m.textContent), 'refusal');
    // The recovery of the lost password fills it in.
    await page.click(`${lockedCard} button.recover`);
    await waitFor(() => page.$eval(`${lockedCard} .password-input`, (i) => i.value === 'SESAME'),
      'the recovered password');
    await typePassword('sesame');  // compared in upper case, as the word processor does
    await waitFor(() => page.$eval(lockedCard, (li) => li.dataset.verdict === 'document'), 'unlocked');

    // Downloads, byte for byte the command's; the preview's text, the command's text.
    const documents = [['letter.wp', null], ['macbinary.wp', null], ['locked.wp', PASSWORD],
      ['damaged.wp', null]];
    for (const [name, password] of documents) {
      const stem = name.replace(/\.wp$/, '');
      for (const [kind, ext] of [['text', 'txt'], ['html', 'html'], ['rtf', 'rtf'], ['odt', 'odt']]) {
        const file = path.join(downloads, `${stem}.${ext}`);
        await page.click(`${card(name)} button.get[data-kind="${kind}"]`);
        await waitFor(() => fs.existsSync(file) && fs.statSync(file).size > 0, file);
        await new Promise((r) => setTimeout(r, 100));
        const expected = mwp1(kind, at(name), password);
        // The command's own title is the input's name, the same file name here.
        assert(fs.readFileSync(file).equals(expected), `${name}: the ${kind} download differs`);
      }
      // Damage is shown where the command finds it.
      const said = spawnSync(args.mwp1, ['text', at(name)]).stderr.toString();
      const damageAt = said.match(/damaged: .* at offset (\d+)/);
      const shownMessage = await page.$eval(`${card(name)} .message`, (m) => m.textContent);
      if (damageAt) {
        assert(shownMessage.includes(`at offset ${damageAt[1]}`), `${name}: "${shownMessage}"`);
      } else {
        assert.strictEqual(shownMessage, '', name);
      }
      await page.click(`${card(name)} button.show`);
      const frame = await waitFor(async () => {
        const f = page.frames().find((x) => x !== page.mainFrame());
        // The frame's document is this one once its title is the input's name.
        const title = f && await f.evaluate(() => document.body && document.title).catch(() => '');
        return title === name ? f : null;
      }, `the preview of ${name}`);
      await waitFor(async () => (await page.$eval('#preview-name', (p) => p.textContent)).includes(name),
        'the preview name');
      // The text output holds the body, then each header, footer and note on a line of its
      // own ("Footer A, every page: ...", "[1] Footnote: ..."), the body marking notes [1]; the
      // preview lays them out on the page. Both must hold the same words.
      const text = mwp1('text', at(name), password).toString();
      const lines = text.split('\n');
      const subdocument = /^(?:(?:Header|Footer) [AB], [^:]*|\[\d+\] (?:Footnote|Endnote)): (.*)$/;
      const notes = lines.map((l) => l.match(subdocument)).filter((m) => m).map((m) => words(m[1]));
      // The text marks where damage stops the document in brackets; the page, in a box.
      const body = lines.filter((l) => !subdocument.test(l)).join('\n').replace(/\[\d+\]/g, '')
        .replace(/\[(The document is damaged here: [^\]]*)\]/, '$1');
      const whole = words(await frame.evaluate(() => document.body.innerText));
      for (const note of notes) assert(whole.includes(note), `${name}: the preview lacks "${note}"`);
      const previewBody = await frame.evaluate(() => {
        document.querySelectorAll('.page-header, .page-footer, aside.footnotes, section.endnotes, ' +
          'sup.note-ref').forEach((e) => e.remove());
        return document.body.innerText.replace(/\u00ad/g, '');  // soft hyphens: where a line may break
      });
      assert.strictEqual(words(previewBody), words(body), `${name}: the preview's text`);
      // The preview runs no script: the frame is sandboxed without allow-scripts.
      assert.strictEqual(await page.$eval('#preview', (f) => f.getAttribute('sandbox')), '');
      assert.strictEqual(await page.$eval('#preview', (f) => f.sandbox.contains('allow-scripts')), false);
      if (name === 'letter.wp' && args.screenshot) {
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.screenshot({ path: args.screenshot, fullPage: true });
      }
    }

    // Keyboard: the drop zone is reachable and labelled; each input has a label.
    assert(await page.$eval('#drop', (d) => d.tabIndex === 0 && d.getAttribute('role') === 'button'));
    assert(await page.$$eval('input', (all) => all.every((i) => i.labels && i.labels.length > 0)));
    const left = requests.filter((u) => u !== pageUrl && !/^(data|blob|about):/.test(u));
    assert.deepStrictEqual(left, [], 'requests left the page');

    // The page's policy refuses a connection and an image from anywhere, should any code try.
    probing = true;
    const probe = await page.evaluate(async () => {
      const refused = [];
      document.addEventListener('securitypolicyviolation', (e) => refused.push(e.effectiveDirective));
      const fetched = await fetch('http://127.0.0.1:9/probe').then(() => 'fetched', () => 'refused');
      const image = new Image();
      await new Promise((done) => { image.onload = done; image.onerror = done; image.src = 'http://127.0.0.1:9/p.png'; });
      await new Promise((done) => setTimeout(done, 200));
      return { fetched, refused };
    });
    assert.strictEqual(probe.fetched, 'refused');
    assert.deepStrictEqual(probe.refused.sort(), ['connect-src', 'img-src'], 'the policy');
  } finally {
    await browser.close();
  }
  assert.deepStrictEqual(problems, [], 'the page reported errors');
  console.log(`browser test: 5 files, 16 downloads equal to the command's, ${requests.length} ` +
    'requests all inside the page');
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
