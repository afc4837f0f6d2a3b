// The conversions, in a worker so that the page never waits on one. Follows the module's text
// (createMwp1) in one blob. Messages in: {id, op: 'identify' | 'convert', name, bytes, kind,
// password}, or op: 'recover' (a lost password); out: {id, progress: [read, size]} while converting, then {id, result}.
'use strict';
let module;
let current = 0;  // the id of the conversion now running, for its progress messages
let reported = -1;  // the bytes read when the last progress message went, for this id
const ready = createMwp1({
  // Called before every read of the file: a message for each hundredth of the document is
  // enough for the bar.
  onConvertProgress(read, size) {
    if (reported >= 0 && read - reported < size / 100 && read < size) return;
    reported = read;
    postMessage({ id: current, progress: [read, size] });
  },
}).then((m) => { module = m; });

// A UTF-8 string in the module's memory, freed by the caller; null stays null.
function cString(text) {
  if (text === null || text === undefined) return 0;
  const n = module.lengthBytesUTF8(text) + 1;
  const p = module._malloc(n);
  module.stringToUTF8(text, p, n);
  return p;
}

function withInput(bytes, name, password, call) {
  const data = module._malloc(Math.max(bytes.length, 1));
  module.HEAPU8.set(bytes, data);
  const cName = cString(name);
  const cPassword = cString(password);
  try {
    return call(data, cName, cPassword);
  } finally {
    module._free(data);
    module._free(cName);
    if (cPassword) module._free(cPassword);
  }
}

function identify({ bytes, name, password }) {
  return withInput(bytes, name, password, (data, cName, cPassword) =>
    JSON.parse(module.UTF8ToString(module._mwp1_web_identify(data, bytes.length, cName, cPassword))));
}

function recover({ bytes, name }) {
  return withInput(bytes, name, null, (data, cName) =>
    JSON.parse(module.UTF8ToString(module._mwp1_web_recover(data, bytes.length, cName))));
}

const kinds = { text: 0, html: 1, rtf: 2, odt: 3 };
// The library's status values (mwp1_status), as the page tells them apart.
const statuses = { 0: 'converted', 8: 'damaged', 4: 'refused', 5: 'refused', 6: 'locked' };

function convert({ bytes, name, kind, password }) {
  return withInput(bytes, name, password, (data, cName, cPassword) => {
    const status = module._mwp1_web_convert(data, bytes.length, cName, kinds[kind], cPassword);
    const size = module._mwp1_web_output_size();
    const start = module._mwp1_web_output();
    const output = module.HEAPU8.slice(start, start + size);
    return {
      status: statuses[status] || 'failed',
      message: module.UTF8ToString(module._mwp1_web_message()),
      damageOffset: module._mwp1_web_damage_offset(),
      output,
    };
  });
}

onmessage = async (event) => {
  await ready;
  const job = event.data;
  current = job.id;
  reported = -1;
  let result;
  try {
    result = job.op === 'identify' ? identify(job) : job.op === 'recover' ? recover(job) : convert(job);
  } catch (e) {
    result = { status: 'failed', message: String(e && e.message || e), error: String(e) };
  }
  const transfer = result.output ? [result.output.buffer] : [];
  postMessage({ id: job.id, result }, transfer);
};
