// From code byte to handler: one table of all 256 byte values, written in the order of the
// format's own code tables so that the eye can check it row by row. Text bytes never reach it
// (the loop sends them to OutChar after one range test); every value not listed is ignored.
#include <array>
#include <utility>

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

    // ---- Function codes passed over whole (length; reading or repositioning) ----
    {0xD2, PassOverByReading<2>},  {0xD7, PassOverByReading<2>},  {0xDC, PassOverByReading<2>},
    {0xED, PassOverByReading<2>},  {0xF2, PassOverByReading<2>},  {0xF6, PassOverByReading<2>},
    {0xFC, PassOverByReading<2>},  {0xFD, PassOverByReading<2>},
    {0xCF, PassOverByReading<3>},  {0xE7, PassOverByReading<3>},  {0xE8, PassOverByReading<3>},
    {0xC6, PassOverByReading<4>},  {0xCA, PassOverByReading<4>},  {0xD3, PassOverByReading<4>},
    {0xD9, PassOverByReading<4>},  {0xDB, PassOverByReading<4>},  {0xF7, PassOverByReading<4>},
    {0xF8, PassOverByReading<4>},
    {0xEC, PassOverByReading<5>},
    {0xC7, PassOverByReading<6>},  {0xCE, PassOverByReading<6>},  {0xD0, PassOverByReading<6>},
    {0xD6, PassOverByReading<6>},  {0xDE, PassOverByReading<6>},  {0xF0, PassOverByReading<6>},
    {0xE4, PassOverByReading<7>},
    {0xE9, PassOverByReading<8>},  {0xF9, PassOverByReading<8>},
    {0xC8, PassOverByRepositioning<8>},
    {0xF3, PassOverByRepositioning<196>},  // the column definition
    {0xC5, PassOverByReading<10>},
    {0xE6, PassOverByReading<11>},
    {0xE5, PassOverByRepositioning<23>},
    {0xDD, PassOverByRepositioning<24>},
    {0xF1, PassOverByRepositioning<106>},
    {0xE3, PassOverByRepositioning<150>},

    // ---- Interpreted fixed-length function codes ----
    {0xC0, ClearIndentsForMargins},  // 10, checked
    {0xC1, SetLineSpacing},          // 4
    {0xC2, MoveFirstLineLeft},       // 4, checked
    {0xC3, CentreParagraphOnce},           // 7
    {0xC4, FlushRightParagraphOnceOrTab},  // 7
    {0xCB, SetFont},                 // 6
    {0xCC, SetIndent},               // 6, checked
    {0xD5, SetLineHeight},           // 4
    {0xD8, SetAlignChar},            // 4, checked
    {0xDA, SetUnderlineStyle},       // 4
    {0xE0, IndentBothSides},         // 4, checked
    {0xE1, ExtendedChar},            // 3
    {0xF4, SetCharHeight},           // 4
    {0xFB, SetParagraphAlignment},   // 4, checked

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

constexpr std::array<Handler, 256> MakeDispatch() {
    std::array<Handler, 256> table{};
    for (Handler &h : table) h = IgnoreByte;
    for (const Row &row : kRows) table[row.code] = row.handler;
    return table;
}

constexpr std::array<Handler, 256> kDispatch = MakeDispatch();

// Every byte from 0xC0 to 0xFE but 0xCD and 0xD4 opens a function code with a handler.
constexpr bool AllFunctionCodesHandled() {
    for (int code = 0xC0; code <= 0xFE; ++code) {
        const bool ignored = kDispatch[code] == static_cast<Handler>(IgnoreByte);
        if (ignored != (code == 0xCD || code == 0xD4)) return false;
    }
    return true;
}
static_assert(AllFunctionCodesHandled());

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
