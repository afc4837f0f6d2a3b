// The page: reads the chosen files in the browser, has the worker identify and convert them,
// shows each verdict with its reasons, a preview of the HTML output in a sandboxed frame (no
// script runs in it) and the downloads. Nothing is sent anywhere.
'use strict';
(() => {
  const workerSource = document.getElementById('worker-source').textContent;
  const worker = new Worker(URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' })));
  const waiting = new Map();  // job id -> { resolve, onProgress }
  let nextId = 1;

  worker.onmessage = (event) => {
    const { id, progress, result } = event.data;
    const job = waiting.get(id);
    if (!job) return;
    if (progress) {
      if (job.onProgress) job.onProgress(progress[0], progress[1]);
      return;
    }
    waiting.delete(id);
    job.resolve(result);
  };

  // One job at a time goes to the worker: it converts one document after the other anyway, and
  // a document's own bytes are copied, so the page keeps them for later conversions.
  function ask(message, onProgress) {
    const id = nextId++;
    return new Promise((resolve) => {
      waiting.set(id, { resolve, onProgress });
      worker.postMessage({ ...message, id, bytes: message.bytes.slice() });
    });
  }

  const list = document.getElementById('documents');
  const status = document.getElementById('status');
  const preview = document.getElementById('preview');
  const previewName = document.getElementById('preview-name');
  const card = document.getElementById('document-card');
  const extensions = { text: '.txt', html: '.html', rtf: '.rtf', odt: '.odt' };
  const mediaTypes = {
    text: 'text/plain;charset=utf-8',
    html: 'text/html;charset=utf-8',
    rtf: 'application/rtf',
    odt: 'application/vnd.oasis.opendocument.text',
  };
  let count = 0;

  function baseName(name) {
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(0, dot) : name;
  }

  function save(bytes, name, kind) {
    const url = URL.createObjectURL(new Blob([bytes], { type: mediaTypes[kind] }));
    const a = document.createElement('a');
    a.href = url;
    a.download = baseName(name) + extensions[kind];
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  async function addFile(file, shownName) {
    count += 1;
    status.textContent = `${count} document${count === 1 ? '' : 's'} chosen.`;
    const item = card.content.firstElementChild.cloneNode(true);
    const name = file.name;
    item.querySelector('.name').textContent = shownName || name;
    item.dataset.name = shownName || name;
    list.appendChild(item);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const doc = { bytes, name, password: null, item };
    await identify(doc);
  }

  function show(el, on) { el.hidden = !on; }

  async function identify(doc) {
    const { item } = doc;
    const bid = await ask({ op: 'identify', bytes: doc.bytes, name: doc.name, password: doc.password });
    const verdict = item.querySelector('.verdict');
    verdict.textContent = bid.error ? bid.error : bid.verdict;
    verdict.className = 'verdict ' + (bid.isMacWordPerfect1 ? 'yes' : 'no');
    const reasons = item.querySelector('.reasons');
    reasons.replaceChildren(...(bid.reasons || []).map((r) => {
      const li = document.createElement('li');
      li.textContent = r;
      return li;
    }));
    const damage = item.querySelector('.damage');
    damage.textContent = bid.damage ? `Damaged: ${bid.damage} (at offset ${bid.damageOffset} of the file).` : '';
    show(damage, !!bid.damage);
    // A locked document is converted with the password its reader gives; until then the page
    // asks for it (a verdict on bytes unlocked by a recovered password shows only what it is).
    const opened = !bid.locked || bid.unlockedBy === 'the password given';
    const form = item.querySelector('.password');
    show(form, !opened);
    if (bid.locked) setUpPassword(doc, form, !opened);
    show(item.querySelector('.actions'), bid.isMacWordPerfect1 && opened);
    item.dataset.verdict = !opened ? 'locked' : (bid.isMacWordPerfect1 ? 'document' : 'other');
    if (!item.dataset.wired) wireActions(doc);
  }

  function setUpPassword(doc, form, stillLocked) {
    const input = form.querySelector('.password-input');
    const message = form.querySelector('.password-message');
    if (stillLocked && doc.password !== null) {
      message.textContent = 'That password does not open this document.';
    }
    if (form.dataset.wired) return;
    form.dataset.wired = '1';
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      doc.password = input.value;
      message.textContent = '';
      await identify(doc);
      if (!doc.item.querySelector('.password').hidden) input.focus();
      else doc.item.querySelector('.show').focus();
    });
    // The lost password, solved from the locked bytes alone (as `mwp1 unlock` does); the most
    // likely one is filled in, to be opened with Open.
    form.querySelector('.recover').addEventListener('click', async () => {
      message.textContent = 'Recovering the password…';
      const found = await ask({ op: 'recover', bytes: doc.bytes, name: doc.name });
      const [best, ...others] = found.candidates || [];
      if (!best) {
        message.textContent = 'No password could be recovered from this document.';
        return;
      }
      input.value = best.password;
      const sure = found.decided ? 'for certain' : `${(best.share * 100).toFixed(0)}% likely`;
      message.textContent = `Recovered ${sure}: ${best.password}` +
        (others.length ? ` (others: ${others.map((c) => c.password).join(', ')})` : '') +
        (found.checkValueDamaged ? '; the stored check value is damaged' : '') + '. Press Open.';
      input.focus();
    });
    if (stillLocked && doc.password === null) input.focus();
  }

  async function convert(doc, kind) {
    const { item } = doc;
    const work = item.querySelector('.work');
    const bar = work.querySelector('progress');
    const message = item.querySelector('.message');
    bar.value = 0;
    show(work, true);
    item.setAttribute('aria-busy', 'true');
    const result = await ask({ op: 'convert', bytes: doc.bytes, name: doc.name, kind, password: doc.password },
      (read, size) => { bar.value = size > 0 ? read / size : 0; });
    bar.value = 1;
    show(work, false);
    item.removeAttribute('aria-busy');
    // A damaged document's message says where the damage is and that what came before it was
    // converted; the download holds that much.
    const said = result.status === 'converted' ? '' : result.message;
    message.textContent = said.charAt(0).toUpperCase() + said.slice(1);
    return result;
  }

  function wireActions(doc) {
    const { item } = doc;
    item.dataset.wired = '1';
    item.querySelector('.show').addEventListener('click', async () => {
      const result = await convert(doc, 'html');
      if (!result.output) return;
      preview.srcdoc = new TextDecoder().decode(result.output);
      previewName.textContent = `The preview shows ${item.dataset.name}.`;
      preview.focus();
    });
    for (const button of item.querySelectorAll('.get')) {
      button.addEventListener('click', async () => {
        const kind = button.dataset.kind;
        const result = await convert(doc, kind);
        if (result.output) save(result.output, doc.name, kind);
      });
    }
  }

  // Folders dropped: every file inside, with its path below the folder.
  async function entries(entry, prefix, found) {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      found.push([file, prefix + file.name]);
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const e of batch) await entries(e, prefix + entry.name + '/', found);
      }
    }
  }

  async function addAll(pairs) {
    for (const [file, shown] of pairs) await addFile(file, shown);
  }

  const files = document.getElementById('files');
  const folder = document.getElementById('folder');
  files.addEventListener('change', () => addAll([...files.files].map((f) => [f, f.name])));
  folder.addEventListener('change', () =>
    addAll([...folder.files].map((f) => [f, f.webkitRelativePath || f.name])));

  const drop = document.getElementById('drop');
  drop.addEventListener('click', () => files.click());
  drop.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      files.click();
    }
  });
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', async (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const found = [];
    const items = [...event.dataTransfer.items].map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry());
    if (items.every((e) => e)) {
      for (const e of items) await entries(e, '', found);
    } else {
      for (const f of event.dataTransfer.files) found.push([f, f.name]);
    }
    await addAll(found);
  });
})();
