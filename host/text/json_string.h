// JSON string literals for every JSON the host writes (the trace, identify --json, reports), and
// names made valid UTF-8 for the documents the host writes (their titles).
//
// Text that is valid UTF-8 is written as it is, with `"` and `\` escaped and the control
// characters U+0000..U+001F as \n, \t or \u00XX.
//
// File names are byte strings, not always UTF-8. Each byte that does not belong to a well-formed
// UTF-8 sequence (a stray continuation byte, a lead byte without its continuations, an overlong
// form, an encoded surrogate, anything past U+10FFFF) is written as \udcXX, the escape of the
// lone low surrogate U+DC00 + byte (0x80..0xFF -> \udc80..\udcff). This is the
// "surrogateescape" convention of PEP 383 (Python's os.fsdecode): the output stays valid UTF-8,
// and a reader gets the exact bytes back, in Python `os.fsencode(json.loads(line)["file"])`.
// Well-formed UTF-8 never decodes to a lone surrogate, so the escape cannot be mistaken for a
// character of the name. (A strict reader may refuse lone surrogates; jq shows each as U+FFFD.)
#pragma once

#include <string>
#include <string_view>

namespace mwp1::host {

// Appends `bytes` to `out` as a JSON string literal, quotes included.
void AppendJsonString(std::string &out, std::string_view bytes);

// `bytes` as a JSON string literal, quotes included.
std::string JsonString(std::string_view bytes);

// `bytes` (a file name, or a message holding names) as shown on a terminal: escaped as in a JSON
// string, so that no control character reaches the terminal (an escape sequence in a file name
// could otherwise rewrite the screen): U+0000..U+001F and DEL as \n, \t or \u00XX, the C1
// controls U+0080..U+009F as \u00XX, and each byte that is not UTF-8 as \udcXX. Quotes and
// backslashes are kept as they are; text without such characters comes back unchanged.
std::string TerminalText(std::string_view bytes);

// `bytes` as valid UTF-8, for a name shown inside a document (HTML, RTF and OpenDocument titles),
// where no escape can bring the bytes back: each byte that does not belong to a well-formed UTF-8
// sequence becomes U+FFFD, the replacement character.
std::string ToValidUtf8(std::string_view bytes);

}  // namespace mwp1::host
