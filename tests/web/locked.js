// The word processor's lock on `bytes` with an upper-case ASCII password: FE FF 61 61, the
// 16-bit check value, then each byte XORed with the password's key stream. For the page's tests.
'use strict';

function locked(bytes, password) {
  const n = password.length;
  let check = 0;
  for (let j = 0; j < n; ++j) {
    const v = (password.charCodeAt(j) << 8) & 0xffff;
    const r = (n - 1 - j) % 16;
    check ^= r === 0 ? v : ((v >> r) | (v << (16 - r))) & 0xffff;
  }
  const out = Buffer.alloc(6 + bytes.length);
  out.set([0xfe, 0xff, 0x61, 0x61, check >> 8, check & 0xff]);
  for (let i = 0; i < bytes.length; ++i) {
    out[6 + i] = bytes[i] ^ password.charCodeAt(i % n) ^ ((n + 1 + i) % 256);
  }
  return out;
}

module.exports = { locked };
