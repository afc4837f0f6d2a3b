/*
 * Turns each observed call, picture and damage finding into one JSON object and writes it as a
 * line to a stream. TraceWriter receives the events; TraceLine builds a call's line from its name
 * and arguments, then looks up the selector in a constant table whose row may add fields and a
 * reading in words. The writer gathers names from font-list calls and passes them to TraceLine, so
 * a font call gets its name only if the list entry came earlier. The line builders keep no state
 * of their own.
 */
#include "host/render/trace_renderer.h"

#include <array>
#include <charconv>
#include <string>

#include "host/text/json_string.h"
#include "host/text/mac_roman.h"
#include "host/convert/meanings.h"
#include "host/text/printf.h"

namespace mwp1::host {
namespace {

// Reads up to the terminating zero and needs a real pointer; the callers here put "" in place of a
// null font name.
std::string MacRomanString(const char *bytes) {
    std::string s;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise reach the
    // converter as a negative number.
    for (; *bytes; ++bytes) AppendMacRoman(s, static_cast<uint8_t>(*bytes));
    return s;
}

// Arguments that the routine's signature declares signed.
bool IsSigned(int selector, int index) {
    // AppendArguments casts these to int32_t before printing, so a negative indent keeps its minus
    // sign. Argument 0 of a format call picks the kind and stays as it is.
    return (selector == VW_SO_FORMAT && index > 0) || (selector == VW_SO_SUBDOCEND && index == 1);
}

// Twips as points: "216pt", "-18pt", "12.5pt".
std::string PointsText(int32_t twips) {
    std::string s = std::to_string(twips / kTwipsPerPoint);
    // Integer division drops the sign between -1 and 0 points: -10 twips divide to 0, and "-0"
    // makes the result "-0.5pt".
    if (twips < 0 && twips > -kTwipsPerPoint) s = "-0";
    const int32_t rest = (twips < 0 ? -twips : twips) % kTwipsPerPoint;
    // A twip is a twentieth of a point, so rest * 5 is hundredths: 250 twips leave 10, giving
    // "12.50". One twip over gives 5, which needs the leading zero to read ".05" and not ".5".
    if (rest != 0) s += "." + std::string(rest * 5 < 10 ? "0" : "") + std::to_string(rest * 5);
    while (s.find('.') != std::string::npos && s.back() == '0') s.pop_back();
    return s + "pt";
}

// ---- What each routine's line says besides its arguments ----------------------------------

// Names from meanings.h: the empty string where the host has none for the number.
std::string NameOr(const char *name) { return name ? name : ""; }

void CharField(std::string &s, const RawCall &call) {
    std::string ch;
    AppendMacRoman(ch, static_cast<uint8_t>(call.args[0]));
    s += ",\"char\":";
    AppendJsonString(s, ch);
}

std::string SpecialMeaning(const RawCall &call, const FontNames *) {
    return NameOr(SpecialName(call.args[0]));
}

void TabField(std::string &s, const RawCall &call) {
    if (!call.tabStop) return;
    const TabStopInfo &t = *call.tabStop;
    s += ",\"tab\":{\"type\":" + std::to_string(t.type) +
         ",\"alignChar\":" + std::to_string(t.alignChar) +
         ",\"leaderChar\":" + std::to_string(t.leaderChar) +
         ",\"position\":" + std::to_string(t.position) + "}";
}

// The record holds the distance from the paper's edge; the host lays the stop out from the
// page's left margin.
std::string TabMeaning(const RawCall &call, const FontNames *) {
    // An empty meaning makes TraceLine leave the field out, just as TabField adds nothing without
    // a record.
    if (!call.tabStop) return "";
    const TabStopInfo &t = *call.tabStop;
    const char *name = TabTypeName(t.type);
    // With a left margin of 1440, a position of 5760 gives 4320 twips, "216pt"; a position of 1080
    // gives "-18pt", a stop to the left of the margin.
    return std::string(name ? name : "type-" + std::to_string(t.type)) +
           (t.leaderChar == kLeaderDot ? " dot-leader" : "") + " at " +
           PointsText(t.position - call.leftMarginTwips) + " from the left margin";
}

void BreakResult(std::string &s, const RawCall &call) {
    s += ",\"result\":" + std::to_string(call.result);
}

std::string BreakMeaning(const RawCall &call, const FontNames *) {
    return call.args[0] == VW_BREAK_PARAGRAPH  ? "paragraph"
           : call.args[0] == VW_BREAK_DOCUMENT ? "end of document"
                                               : "";
}

void FontNameField(std::string &s, const RawCall &call) {
    s += ",\"name\":";
    AppendJsonString(s, MacRomanString(call.fontName ? call.fontName : ""));
}

std::string FontFamilyMeaning(const RawCall &call, const FontNames *) {
    return call.args[1] == kFontFamilyDecorative ? "decorative"
           : call.args[1] == kFontFamilyText     ? "text"
                                                 : "";
}

// The face of the document's whole number: the argument is its low byte.
std::string FontMeaning(const RawCall &call, const FontNames *fonts) {
    if (!fonts) return "";
    const auto it = fonts->find(call.documentFont);
    // The table is asked first, so a declared entry for 0 wins over "default face".
    std::string meaning = it != fonts->end()       ? it->second
                          : call.documentFont == 0 ? "default face"
                                                   : "not in the font table";
    // The argument shows only the low byte, so font 0x0102 would look like font 2; the whole
    // number is added to tell them apart.
    if (call.documentFont > 0xFF) meaning += Printf(" (font 0x%04X)", call.documentFont);
    return meaning;
}

std::string SpacingMeaning(const RawCall &call, const FontNames *) {
    return NameOr(SpacingModeName(call.args[0]));
}

std::string FormatMeaning(const RawCall &call, const FontNames *) {
    const int32_t a = static_cast<int32_t>(call.args[1]);
    const int32_t b = static_cast<int32_t>(call.args[2]);
    switch (call.args[0]) {
    case VW_FORMAT_ATTRIBUTE: {
        const char *name = AttributeName(static_cast<uint32_t>(a));
        // Any nonzero third argument counts as on. An attribute without a name still gets a
        // reading, by its number.
        return std::string(name ? name : "attribute-" + std::to_string(a)) + (b ? " on" : " off");
    }
    case VW_FORMAT_ALIGNMENT: {
        const char *name = AlignmentName(static_cast<uint32_t>(a));
        return std::string("align ") + (name ? name : std::to_string(a));
    }
    case VW_FORMAT_INDENTS: return "indents left right first-line";
    case VW_FORMAT_TABS_BEGIN: return "tab stops begin";
    case VW_FORMAT_TABS_END: return "tab stops end";
    default: return "";
    }
}

// A routine's line: its arguments, then the fields of its own (`fields`), then the host's
// reading of the numbers (`meaning`, left out when empty). Routines without a row have their
// arguments alone.
struct TraceRow {
    int selector;
    void (*fields)(std::string &line, const RawCall &call);
    std::string (*meaning)(const RawCall &call, const FontNames *fonts);
};

// The order of rows is free, since lookup goes by selector, but two rows for one selector would
// leave only the later one in effect.
constexpr TraceRow kTraceRows[] = {
    {VW_SO_CHAR, CharField, nullptr},
    {VW_SO_SPECIAL, nullptr, SpecialMeaning},
    {VW_SO_TABSTOP, TabField, TabMeaning},
    {VW_SO_BREAK, BreakResult, BreakMeaning},
    {VW_SO_FONTLISTENTRY, FontNameField, FontFamilyMeaning},
    {VW_SO_FONT, nullptr, FontMeaning},
    {VW_SO_LINESPACING, nullptr, SpacingMeaning},
    {VW_SO_FORMAT, nullptr, FormatMeaning},
};

// The row of each selector, by selector (the routine table's positions): one lookup per call.
constexpr auto kRowOfSelector = [] {
    // The braces set every slot to null, which is how a selector without a row is recognised. The
    // table is filled at compile time, so a row whose selector lies outside the array does not
    // compile.
    std::array<const TraceRow *, VW_SO_LAST + 1> rows{};
    for (const TraceRow &row : kTraceRows) rows[static_cast<size_t>(row.selector)] = &row;
    return rows;
}();

const TraceRow *RowOf(int selector) {
    return selector >= 0 && selector <= VW_SO_LAST ? kRowOfSelector[static_cast<size_t>(selector)]
                                                   : nullptr;
}

// Decimal, as std::to_string writes it, without a string of its own: every call has its
// arguments, so this is on the trace's every line.
template <class Number>
void AppendDecimal(std::string &s, Number value) {
    // A 32-bit number takes at most 11 characters with its sign, so the conversion has room.
    // to_chars writes no terminating zero; the end pointer gives the length.
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    s.append(digits, end.ptr);
}

void AppendArguments(std::string &s, const RawCall &call) {
    s += ",\"args\":[";
    for (int i = 0; i < call.argCount; ++i) {
        if (i) s.push_back(',');
        if (IsSigned(call.selector, i)) {
            AppendDecimal(s, static_cast<int32_t>(call.args[i]));
        } else {
            AppendDecimal(s, call.args[i]);
        }
    }
    s.push_back(']');
}

class TraceWriter : public CallObserver {
public:
    explicit TraceWriter(std::ostream &out) : out_(out) {}
    void OnCall(const RawCall &call) override {
        // The name is stored for later font calls; this call's own meaning comes from its family
        // argument. A number declared twice keeps the later name.
        if (call.selector == VW_SO_FONTLISTENTRY) {
            fonts_[call.args[0]] = MacRomanString(call.fontName ? call.fontName : "");
        }
        line_ = TraceLine(call, &fonts_);
        line_.push_back('\n');
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    }
    void OnPicture(const PictureInfo &picture) override {
        line_ = PictureTraceLine(picture);
        line_.push_back('\n');
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    }
    void OnDamage(const Damage &damage) override {
        line_ = DamageLine(damage);
        line_.push_back('\n');
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    }

private:
    std::ostream &out_;
    std::string line_;
    FontNames fonts_;
};

}  // namespace

std::string TraceLine(const RawCall &call, const FontNames *fonts) {
    std::string s = "{\"call\":\"";
    // The name goes in without JSON escaping, so it must hold no quote, backslash or control
    // character.
    s += call.name;
    s += '"';
    AppendArguments(s, call);
    if (const TraceRow *row = RowOf(call.selector)) {
        if (row->fields) row->fields(s, call);
        const std::string meaning = row->meaning ? row->meaning(call, fonts) : std::string();
        if (!meaning.empty()) {
            s += ",\"meaning\":";
            AppendJsonString(s, meaning);
        }
    }
    s.push_back('}');
    return s;
}

std::string DamageLine(const Damage &damage) {
    std::string s = "{\"damaged\":{\"offset\":" + std::to_string(damage.offset) + ",\"reason\":";
    // The reason is free text and goes through the JSON escaper, unlike the number before it.
    AppendJsonString(s, damage.reason);
    return s + "}}";
}

std::string PictureTraceLine(const PictureInfo &picture) {
    return "{\"picture\":{\"number\":" + std::to_string(picture.number) +
           ",\"offset\":" + std::to_string(picture.codeOffset) +
           ",\"length\":" + std::to_string(picture.codeLength) +
           ",\"width\":" + std::to_string(picture.widthPoints) +
           ",\"height\":" + std::to_string(picture.heightPoints) +
           ",\"dataOffset\":" + std::to_string(picture.dataOffset) +
           ",\"dataLength\":" + std::to_string(picture.dataLength) + "}}";
}

// The writer keeps a reference to the stream, which must outlive it. Each writer starts with an
// empty font table.
std::unique_ptr<CallObserver> MakeTraceWriter(std::ostream &out) {
    return std::make_unique<TraceWriter>(out);
}

}  // namespace mwp1::host
