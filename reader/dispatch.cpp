// From code byte to handler: one table of all 256 byte values, written in the order of the
// format's own code tables so that the eye can check it row by row. Text bytes never reach it
// (the loop sends them to OutChar after one range test); every value not listed is ignored.
#include <array>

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

constexpr Row kRows[] = {
    // ---- Single-byte codes ----
    {0x09, Tab},
    {0x0A, EndParagraph},
    {0x0B, ColumnSpace},
    {0x0C, HardPage},
    {0x0D, SoftReturnSpace},
    {0x2D, HyphenCode},
    {0x89, Tab},
    {0x8C, EndParagraphNextColumn},
    {0x8F, SpecialEight},
    {0x92, AttributeOn<0x08, 12>},
    {0x93, AttributeOff<0x08, 12>},
    {0x94, UnderlineOn},
    {0x95, UnderlineOff},
    {0x9C, AttributeOff<0x01, 2>},
    {0x9D, AttributeOn<0x01, 2>},
    {0xA0, HardSpace},
    {0xA9, HyphenChar},
    {0xAA, HyphenChar},
    {0xAB, HyphenCharNextColumn},
    {0xAC, SoftHyphen},
    {0xAD, SoftHyphen},
    {0xAE, SoftHyphenNextColumn},
    {0xB0, EndColumnsAndParagraph},
    {0xB2, AttributeOn<0x04, 3>},
    {0xB3, AttributeOff<0x04, 3>},
    {0xB4, AttributeOn<0x10, 8>},
    {0xB5, AttributeOff<0x10, 8>},
    {0xB6, AttributeOn<0x20, 7>},
    {0xB7, AttributeOff<0x20, 7>},
    {0xB8, AttributeOff<0x40, 10>},
    {0xB9, AttributeOff<0x80, 11>},
    {0xBC, AttributeOn<0x80, 11>},
    {0xBD, AttributeOn<0x40, 10>},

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
    {0xF3, PassOverColumnDefinition},  // column definition, 196 bytes
    {0xD1, HeaderOrFooter},
    {0xE2, Footnote},

    // 0xCD, 0xD4 and 0xFF are ignored bytes, like every value not listed.
};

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

// ---- The single-byte codes the text run decodes itself (see RunCode) ----

struct RunRow {
    uint8_t code;
    RunCode run;
};

constexpr RunRow kRunRows[] = {
    {0x09, {RunCode::kSpecial, 1, 0}},  {0x89, {RunCode::kSpecial, 1, 0}},     // tab
    {0x2D, {RunCode::kSpecial, 7, 0}},                                          // hyphen code
    {0x8F, {RunCode::kSpecial, 8, 0}},                                          // special eight
    {0xA0, {RunCode::kSpecial, 6, 0}},                                          // hard space
    {0xAC, {RunCode::kSpecial, 3, 0}},  {0xAD, {RunCode::kSpecial, 3, 0}},     // soft hyphen
    {0x92, {RunCode::kAttributeOn, 12, 0x08}}, {0x93, {RunCode::kAttributeOff, 12, 0x08}},
    {0x94, {RunCode::kAttributeOn, 0, 0x02}},  {0x95, {RunCode::kAttributeOff, 0, 0x02}},
    {0x9D, {RunCode::kAttributeOn, 2, 0x01}},  {0x9C, {RunCode::kAttributeOff, 2, 0x01}},
    {0xB2, {RunCode::kAttributeOn, 3, 0x04}},  {0xB3, {RunCode::kAttributeOff, 3, 0x04}},
    {0xB4, {RunCode::kAttributeOn, 8, 0x10}},  {0xB5, {RunCode::kAttributeOff, 8, 0x10}},
    {0xB6, {RunCode::kAttributeOn, 7, 0x20}},  {0xB7, {RunCode::kAttributeOff, 7, 0x20}},
    {0xBD, {RunCode::kAttributeOn, 10, 0x40}}, {0xB8, {RunCode::kAttributeOff, 10, 0x40}},
    {0xBC, {RunCode::kAttributeOn, 11, 0x80}}, {0xB9, {RunCode::kAttributeOff, 11, 0x80}},
};

constexpr std::array<RunCode, 256> MakeRunCodes() {
    std::array<RunCode, 256> table{};
    for (const RunRow &row : kRunRows) table[row.code] = row.run;
    return table;
}

// The attribute handler of the byte loop for this bit and number, if `run` names them.
template <uint8_t Bit, uint8_t Number>
constexpr Handler AttributeHandlerIf(const RunCode &run, Handler otherwise) {
    if (run.bit != Bit || run.argument != Number) return otherwise;
    return run.kind == RunCode::kAttributeOn ? Handler{AttributeOn<Bit, Number>}
                                             : Handler{AttributeOff<Bit, Number>};
}

// The handler that does what `run` does, for the check below.
constexpr Handler SameHandler(const RunCode &run) {
    if (run.kind == RunCode::kSpecial) {
        switch (run.argument) {
        case 1: return Tab;
        case 3: return SoftHyphen;
        case 6: return HardSpace;
        case 7: return HyphenCode;
        case 8: return SpecialEight;
        default: return nullptr;
        }
    }
    if (run.bit == kUnderlineBit && run.argument == 0) {
        return run.kind == RunCode::kAttributeOn ? UnderlineOn : UnderlineOff;
    }
    Handler h = nullptr;
    h = AttributeHandlerIf<0x01, 2>(run, h);
    h = AttributeHandlerIf<0x04, 3>(run, h);
    h = AttributeHandlerIf<0x08, 12>(run, h);
    h = AttributeHandlerIf<0x10, 8>(run, h);
    h = AttributeHandlerIf<0x20, 7>(run, h);
    h = AttributeHandlerIf<0x40, 10>(run, h);
    h = AttributeHandlerIf<0x80, 11>(run, h);
    return h;
}

constexpr bool RunRowsMatchHandlers() {
    for (const RunRow &row : kRunRows) {
        const Handler same = SameHandler(row.run);
        if (same == nullptr || kDispatch[row.code] != same) {
            return false;
        }
    }
    return true;
}
static_assert(RunRowsMatchHandlers());

}  // namespace

const std::array<Handler, 256> kHandlers = kDispatch;
const std::array<RunCode, 256> kRunCodes = MakeRunCodes();

}  // namespace mwp1
