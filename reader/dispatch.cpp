// From code byte to handler: one table of all 256 byte values, written in the order of the
// format's own code tables so that the eye can check it row by row. Text bytes never reach it
// (the loop sends them to OutChar after one range test); every value not listed is ignored.
// The length of every function code, and whether its closing byte is checked, come from the
// format's frame table (format/code_lengths.h), which the host's walks read too.
#include <array>
#include <utility>

#include "format/code_lengths.h"

#include "reader/columns.h"
#include "reader/function_codes.h"
#include "reader/single_byte_codes.h"
#include "reader/subdocuments.h"
#include "reader/tab_stops.h"

namespace mwp1 {
namespace {

struct Row {
    uint8_t code;
    Handler handler;
};

// clang-format off
constexpr Row kRows[] = {
    // ---- Single-byte codes ----
    {0x09, SendSpecial<VW_SPECIAL_TAB>},
    {0x0A, EndParagraph},
    {0x0B, ColumnSpace},
    {0x0C, HardPage},
    {0x0D, SendCharacter<0x20>},  // the soft return: a space where a line ended
    {0x2D, SendSpecial<VW_SPECIAL_HYPHEN>},
    {0x89, SendSpecial<VW_SPECIAL_TAB>},
    {0x8C, EndParagraphNextColumn},
    {0x8F, SendSpecial<VW_SPECIAL_HYPHENATION_CANCEL>},
    {0x92, AttributeOn<kStrikeOut>},
    {0x93, AttributeOff<kStrikeOut>},
    {0x94, AttributeOn<kUnderline>},
    {0x95, AttributeOff<kUnderline>},
    {0x9C, AttributeOff<kBold>},
    {0x9D, AttributeOn<kBold>},
    {0xA0, SendSpecial<VW_SPECIAL_HARD_SPACE>},
    {0xA9, SendCharacter<0x2D>},
    {0xAA, SendCharacter<0x2D>},
    {0xAB, HyphenCharNextColumn},
    {0xAC, SendSpecial<VW_SPECIAL_SOFT_HYPHEN>},
    {0xAD, SendSpecial<VW_SPECIAL_SOFT_HYPHEN>},
    {0xAE, SoftHyphenNextColumn},
    {0xB0, EndColumnsAndParagraph},
    {0xB2, AttributeOn<kItalic>},
    {0xB3, AttributeOff<kItalic>},
    {0xB4, AttributeOn<kShadow>},
    {0xB5, AttributeOff<kShadow>},
    {0xB6, AttributeOn<kOutline>},
    {0xB7, AttributeOff<kOutline>},
    {0xB8, AttributeOff<kSubscript>},
    {0xB9, AttributeOff<kSuperscript>},
    {0xBC, AttributeOn<kSuperscript>},
    {0xBD, AttributeOn<kSubscript>},

    // ---- Column codes, one byte each ----
    {0x87, ColumnsOn},
    {0x88, ColumnsOff},
    {0xAF, ColumnsOff},

    // ---- Interpreted fixed-length function codes (lengths and checks: the frame table) ----
    {0xC0, ClearIndentsForMargins},
    {0xC1, SetLineSpacing},
    {0xC2, MoveFirstLineLeft},
    {0xC3, CentreParagraphOnce},
    {0xC4, FlushRightParagraphOnceOrTab},
    {0xCB, SetFont},
    {0xCC, SetIndent},
    {0xD5, SetLineHeight},
    {0xD8, SetAlignChar},
    {0xDA, SetUnderlineStyle},
    {0xE0, IndentBothSides},
    {0xE1, ExtendedChar},
    {0xF4, SetCharHeight},
    {0xFB, SetParagraphAlignment},

    // ---- Length codes: code, 32-bit L, L + 4 bytes, closing byte (checked) ----
    {0xDF, PassOverLengthCode}, {0xF5, PassOverLengthCode},
    {0xFA, PassOverLengthCode}, {0xFE, PassOverLengthCode},

    // ---- Scanned codes: up to the first byte equal to the code byte ----
    {0xEA, ScanToClosingByte}, {0xEB, ScanReportingSpecials},
    {0xEE, ScanToClosingByte}, {0xEF, ScanToClosingByte},

    // ---- Codes with handlers of their own ----
    {0xC9, SetTabStops},               // tab set
    {0xD1, HeaderOrFooter},
    {0xE2, Footnote},

    // 0xCD, 0xD4 and 0xFF are ignored bytes, like every value not listed.
};
// clang-format on

// ---- Function codes passed over whole, closing byte not checked, at their table lengths ----

template <uint8_t... Codes>
constexpr bool AllUnchecked() {
    return ((format::ShapeOf(Codes).frame == format::CodeFrame::kFixedUnchecked) && ...);
}

template <uint8_t... Codes>
constexpr void PassOverByReadingAt(std::array<Handler, 256> &table) {
    static_assert(AllUnchecked<Codes...>());
    ((table[Codes] = PassOverByReading<format::ShapeOf(Codes).length>), ...);
}

template <uint8_t... Codes>
constexpr void PassOverByRepositioningAt(std::array<Handler, 256> &table) {
    static_assert(AllUnchecked<Codes...>());
    ((table[Codes] = PassOverByRepositioning<format::ShapeOf(Codes).length>), ...);
}

constexpr std::array<Handler, 256> MakeDispatch() {
    std::array<Handler, 256> table{};
    for (Handler &h : table) h = IgnoreByte;
    for (const Row &row : kRows) table[row.code] = row.handler;
    // clang-format off
    // Short codes through the byte read, by length: 2, 3, 4, 5, 6, 7, 8, 10 and 11 bytes.
    PassOverByReadingAt<0xD2, 0xD7, 0xDC, 0xED, 0xF2, 0xF6, 0xFC, 0xFD,
                        0xCF, 0xE7, 0xE8,
                        0xC6, 0xCA, 0xD3, 0xD9, 0xDB, 0xF7, 0xF8,
                        0xEC,
                        0xC7, 0xCE, 0xD0, 0xD6, 0xDE, 0xF0,
                        0xE4,
                        0xE9, 0xF9,
                        0xC5,
                        0xE6>(table);
    // 0xC8 (8 bytes), the column definition 0xF3 (196) and the long ones (23 to 150) by a
    // reposition, which stays in the buffer when it can.
    PassOverByRepositioningAt<0xC8, 0xF3, 0xE5, 0xDD, 0xF1, 0xE3>(table);
    // clang-format on
    return table;
}

constexpr std::array<Handler, 256> kDispatch = MakeDispatch();

// The handler of each function code fits its frame in the format's table: the length codes,
// scanned codes, tab set and sub-documents have the handlers of their frame, the bytes that
// open no function code are ignored, and every fixed-length code has a handler of its own.
constexpr bool HandlerFitsFrame(Handler h, format::CodeFrame frame) {
    using format::CodeFrame;
    switch (frame) {
    case CodeFrame::kNone: return h == Handler{IgnoreByte};
    case CodeFrame::kLength: return h == Handler{PassOverLengthCode};
    case CodeFrame::kScanned:
        return h == Handler{ScanToClosingByte} || h == Handler{ScanReportingSpecials};
    case CodeFrame::kTabSet: return h == Handler{SetTabStops};
    case CodeFrame::kHeaderFooter: return h == Handler{HeaderOrFooter};
    case CodeFrame::kFootnote: return h == Handler{Footnote};
    case CodeFrame::kFixedChecked:
    case CodeFrame::kFixedUnchecked: break;
    }
    return h != Handler{IgnoreByte} && h != Handler{PassOverLengthCode} &&
           h != Handler{ScanToClosingByte} && h != Handler{ScanReportingSpecials} &&
           h != Handler{SetTabStops} && h != Handler{HeaderOrFooter} && h != Handler{Footnote};
}

constexpr bool AllFunctionCodesFitTheirFrames() {
    for (int code = 0xC0; code <= 0xFF; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        if (!HandlerFitsFrame(kDispatch[byte], format::ShapeOf(byte).frame)) return false;
    }
    return true;
}
static_assert(AllFunctionCodesFitTheirFrames());

// ---- The single-byte codes the text run decodes itself (see RunCharacters and RunCode) ----

// The character a code's handler sends when it sends one and does nothing else, else 0.
template <uint8_t... Characters>
constexpr uint8_t CharacterOf(Handler h, std::integer_sequence<uint8_t, Characters...>) {
    uint8_t character = 0;
    ((h == Handler{SendCharacter<Characters>} ? void(character = Characters) : void()), ...);
    return character;
}

constexpr RunCharacters MakeRunCharacters() {
    RunCharacters t{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<uint8_t>(b);
        // The characters of SendCharacter rows: a space and the hyphen.
        t.character[b] =
            IsText(byte) ? byte
                         : CharacterOf(kDispatch[b], std::integer_sequence<uint8_t, 0x20, 0x2D>{});
    }
    return t;
}

constexpr RunCharacters kRunCharacterTable = MakeRunCharacters();
constexpr const uint8_t *kRunCharacter = kRunCharacterTable.character;
static_assert(kRunCharacter[0x0D] == 0x20 && kRunCharacter[0xA9] == 0x2D &&
              kRunCharacter[0xAA] == 0x2D && kRunCharacter[0x41] == 0x41);
static_assert(kRunCharacter[0x2D] == 0 && kRunCharacter[0xAB] == 0 && kRunCharacter[0x0B] == 0);

// What the text run does for a code whose handler is `h`: the special it sends or the attribute
// it switches, read off the handler itself; kNone for every other handler.
template <uint32_t... Specials>
constexpr RunCode SpecialRunCode(Handler h, std::integer_sequence<uint32_t, Specials...>) {
    RunCode run{};
    ((h == Handler{SendSpecial<Specials>}
          ? void(run = {RunCode::kSpecial, static_cast<uint8_t>(Specials), 0})
          : void()),
     ...);
    return run;
}

template <uint8_t... As>
constexpr RunCode AttributeRunCode(Handler h, std::integer_sequence<uint8_t, As...>) {
    RunCode run{};
    const auto row = [](RunCode::Kind kind, Attribute a) {
        return RunCode{kind, kAttributes[a].number, kAttributes[a].bit};
    };
    ((h == Handler{AttributeOn<Attribute{As}>}
          ? void(run = row(RunCode::kAttributeOn, Attribute{As}))
      : h == Handler{AttributeOff<Attribute{As}>}
          ? void(run = row(RunCode::kAttributeOff, Attribute{As}))
          : void()),
     ...);
    return run;
}

constexpr std::array<RunCode, 256> MakeRunCodes() {
    std::array<RunCode, 256> table{};
    for (int code = 0; code < 256; ++code) {
        const Handler h = kDispatch[code];
        // Every special the filter sends is at most VW_SPECIAL_FIELD_MARK_B.
        const RunCode special =
            SpecialRunCode(h, std::make_integer_sequence<uint32_t, VW_SPECIAL_FIELD_MARK_B + 1>{});
        const RunCode attribute =
            AttributeRunCode(h, std::make_integer_sequence<uint8_t, kAttributeCount>{});
        table[code] = special.kind != RunCode::kNone ? special : attribute;
    }
    return table;
}

constexpr std::array<RunCode, 256> kRunCodeTable = MakeRunCodes();

// The run takes every special and attribute code of the byte loop's, and nothing else.
constexpr const RunCode *kRun = kRunCodeTable.data();
static_assert(kRun[0x09].kind == RunCode::kSpecial && kRun[0x09].argument == VW_SPECIAL_TAB);
static_assert(kRun[0x8F].argument == VW_SPECIAL_HYPHENATION_CANCEL);
static_assert(kRun[0x94].kind == RunCode::kAttributeOn && kRun[0x94].argument == 0 &&
              kRun[0x94].bit == kAttributes[kUnderline].bit);
static_assert(kRun[0xB8].kind == RunCode::kAttributeOff && kRun[0xB8].argument == 10);
static_assert(kRun[0x0A].kind == RunCode::kNone && kRun[0xAE].kind == RunCode::kNone);

}  // namespace

const std::array<Handler, 256> kHandlers = kDispatch;
const std::array<RunCode, 256> kRunCodes = kRunCodeTable;
const RunCharacters kRunCharacters = kRunCharacterTable;

}  // namespace mwp1
