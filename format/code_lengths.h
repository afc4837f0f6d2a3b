// format: header-only facts of the file format, shared by the filter, the host and the tests.
//
// The frame of every Mac WordPerfect 1.0 function code (code bytes 0xC0 to 0xFE): how long the
// code is and whether the filter compares its closing byte with the code byte. The filter's
// dispatch takes its lengths and checks from here, and the host's walks judge and follow a file
// by the same rows without the filter. One row per code byte, in byte order, so the table can be
// checked against the format's code tables line by line.
//
// Every function code is framed: code byte, contents, closing byte equal to the code byte. A
// fixed-length code's length depends on its code byte alone; the length codes and the tab set
// carry a 32-bit length L and occupy L + 10 bytes; the header/footer and footnote codes carry L
// as well and wrap L bytes of body between the length field and five closing bytes; a scanned
// code ends at the next byte equal to its code byte. 0xCD and 0xD4 are not function codes.
#pragma once

#include <array>
#include <cstdint>

namespace mwp1::format {

enum class CodeFrame : uint8_t {
    kNone,            // not a function code (0xCD, 0xD4, 0xFF): an ignored byte
    kFixedChecked,    // fixed length; the filter abandons the document on a wrong closing byte
    kFixedUnchecked,  // fixed length; the filter reads on whatever the closing byte is
    kLength,          // 0xDF 0xF5 0xFA 0xFE: 32-bit length L, L + 10 bytes, closing byte checked
    kTabSet,          // 0xC9: 32-bit length L over two tab lists, closing byte checked
    kHeaderFooter,    // 0xD1: L + 10 bytes; with L of 19 or less skipped whole
    kFootnote,        // 0xE2: L + 10 bytes
    kScanned,         // 0xEA 0xEB 0xEE 0xEF: up to the next byte equal to the code byte
};

struct CodeShape {
    CodeFrame frame;
    uint8_t length;  // total bytes, code and closing byte included; fixed-length frames only
};

namespace detail {
constexpr CodeShape F(uint8_t n) { return {CodeFrame::kFixedChecked, n}; }
constexpr CodeShape U(uint8_t n) { return {CodeFrame::kFixedUnchecked, n}; }
constexpr CodeShape K(CodeFrame f) { return {f, 0}; }
}  // namespace detail

// Indexed by code byte - 0xC0.
inline constexpr std::array<CodeShape, 64> kCodeShapes = [] {
    using detail::F;
    using detail::K;
    using detail::U;
    // clang-format off
    return std::array<CodeShape, 64>{{
        F(10),  // C0 margins (clears the indents)
        U(4),   // C1 line spacing
        F(4),   // C2 first line moved left
        U(7),   // C3 one-paragraph centre
        U(7),   // C4 one-paragraph flush right, or a tab
        U(10),  // C5
        U(4),   // C6
        U(6),   // C7
        U(8),   // C8
        K(CodeFrame::kTabSet),  // C9 tab set
        U(4),   // CA
        U(6),   // CB font
        F(6),   // CC indent
        K(CodeFrame::kNone),    // CD ignored byte
        U(6),   // CE
        U(3),   // CF
        U(6),   // D0
        K(CodeFrame::kHeaderFooter),  // D1 header or footer
        U(2),   // D2
        U(4),   // D3
        K(CodeFrame::kNone),    // D4 ignored byte
        U(4),   // D5 line height
        U(6),   // D6
        U(2),   // D7
        F(4),   // D8 alignment character
        U(4),   // D9
        U(4),   // DA underline style
        U(4),   // DB
        U(2),   // DC
        U(24),  // DD
        U(6),   // DE
        K(CodeFrame::kLength),  // DF
        F(4),   // E0 indent on both sides
        U(3),   // E1 character
        K(CodeFrame::kFootnote),  // E2 footnote
        U(150), // E3
        U(7),   // E4
        U(23),  // E5
        U(11),  // E6
        U(3),   // E7
        U(3),   // E8
        U(8),   // E9
        K(CodeFrame::kScanned),  // EA
        K(CodeFrame::kScanned),  // EB (field markers)
        U(5),   // EC
        U(2),   // ED
        K(CodeFrame::kScanned),  // EE
        K(CodeFrame::kScanned),  // EF
        U(6),   // F0
        U(106), // F1
        U(2),   // F2
        U(196), // F3 column definition
        U(4),   // F4 character size
        K(CodeFrame::kLength),  // F5
        U(2),   // F6
        U(4),   // F7
        U(4),   // F8
        U(8),   // F9
        K(CodeFrame::kLength),  // FA
        F(4),   // FB paragraph alignment
        U(2),   // FC
        U(2),   // FD
        K(CodeFrame::kLength),  // FE
        K(CodeFrame::kNone),    // FF ignored byte
    }};
    // clang-format on
}();

constexpr CodeShape ShapeOf(uint8_t code) {
    return code >= 0xC0 ? kCodeShapes[code - 0xC0] : CodeShape{CodeFrame::kNone, 0};
}

// The bytes of a code framed by a 32-bit length L beyond those L: the code byte, the length, the
// 4 bytes after the body (the length again in real files) and the closing byte.
constexpr uint32_t kLengthFrameBytes = 10;

// Header part of a sub-document body: the bytes between the length field and the text.
constexpr uint32_t kHeaderFooterHeadBytes = 19;   // type byte, 14 bytes, two margins
constexpr uint32_t kFootnoteFixedHeadBytes = 23;  // plus 2 bytes per short item, 4 per long item
constexpr uint32_t kSubdocClosingBytes = 5;       // code byte and the length again

}  // namespace mwp1::format
