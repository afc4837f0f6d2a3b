// host/render: the outputs (text, RTF, OpenDocument, trace) written from the document events.
//
// The formatting in force, kept for renderers that write documents to edit (RTF, OpenDocument):
// both describe each paragraph and each run of characters by their whole state rather than by
// changes, so they share this record of it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/convert/document_events.h"
#include "host/convert/meanings.h"
#include "host/text/symbol_faces.h"

namespace mwp1::host {

// The Unicode character a byte of the text in `encoding` stands for in a document to edit:
// control bytes (reachable through the character code) become their Control Pictures
// (U+2400...), since neither format can hold them as text.
char32_t DocumentCharacter(uint8_t byte, FaceEncoding encoding = FaceEncoding::kMacRoman);

constexpr uint32_t kDefaultHalfPoints = 24;    // the filter's height before any size code
constexpr uint32_t kSingleSpacingPitch = 240;  // twips: automatic single spacing

// US Letter, the paper the format's word processor assumed.
constexpr int32_t kPaperWidthTwips = 12240;
constexpr int32_t kPaperHeightTwips = 15840;
constexpr int32_t kDefaultMarginTwips = 1440;

struct CharFormat {
    uint32_t attributes = 0;  // AttributeBit(attribute) for each attribute on
    uint32_t font = 0;
    uint32_t halfPoints = kDefaultHalfPoints;

    bool Has(uint32_t attribute) const;
    // The underline a run shows when several are on: double, then word, then single; 0 none.
    uint32_t Underline() const;
    bool operator==(const CharFormat &o) const {
        return attributes == o.attributes && font == o.font && halfPoints == o.halfPoints;
    }
    bool operator!=(const CharFormat &o) const { return !(*this == o); }
    bool operator<(const CharFormat &o) const;
};

uint32_t AttributeBit(uint32_t attribute);

struct CharFormatHash {
    size_t operator()(const CharFormat &f) const {
        return std::hash<uint64_t>()((uint64_t{f.attributes} << 32) ^ (uint64_t{f.font} << 12) ^
                                     f.halfPoints);
    }
};

struct ParaFormat {
    uint32_t alignment = kAlignLeft;
    int32_t left = 0, right = 0, firstLine = 0;  // twips from the margins
    uint32_t spacingMode = kSpacingAtLeast;
    uint32_t pitch = kSingleSpacingPitch;  // twips
    std::vector<TabStop> tabs;             // sorted by position
    bool pageBreakBefore = false;          // a hard page stood before the paragraph

    // The line spacing the output writes: nothing for automatic single spacing, which is what
    // both formats do by default.
    bool HasLineSpacing() const {
        return spacingMode == kSpacingExact || (pitch != kSingleSpacingPitch && pitch > 0);
    }
    bool operator<(const ParaFormat &o) const;
};

// A tab stop's type as the outputs know it; a type the host does not know is a left stop.
int32_t KnownTabType(int32_t type);

// Where a sub-document's text belongs.
enum class PartKind { kFootnote, kEndnote, kHeader, kFooter };
enum class PageSide { kEvery, kLeft, kRight };  // left pages are the even ones
struct Part {
    PartKind kind = PartKind::kFootnote;
    int letter = 0;  // headers and footers: 0 for A, 1 for B
    PageSide pages = PageSide::kEvery;
    bool discontinued = false;  // the header or footer of this kind and letter stops here
};
Part PartOf(const SubdocInfo &info);

// The running headers and footers, by page section. The format places a header or footer from
// the page on which its code stands; without a layout the host knows only the pages that a hard
// page starts, so a definition before any body text of the document or of a hard page's page
// belongs to that page on, and a later one takes effect from the next hard page. Definitions
// that no hard page follows fill the slots that the last pages left empty (in RTF only when
// those are the first pages: a later section's parts are written where it starts). Headers A
// and B (and footers A and B) can be in force at once: a page shows both, A first.
class PageSections {
public:
    static constexpr size_t kSlots = 12;  // header, footer x A, B x every, left, right page
    using Slots = std::array<std::string, kSlots>;

    // A header or footer's finished text (in the output's own markup); `textOnPage`: body text
    // has been written since the document's start or the last hard page.
    void Define(const Part &part, const std::string &text, bool textOnPage);
    // At a hard page: true when the page starts a new section, with its slots in Current().
    bool PageBreak();
    // At the end of the document.
    void Finish();

    const std::vector<Slots> &Sections() const { return sections_; }
    const Slots &Current() const { return sections_.back(); }

    // What pages of `side` show of `kind`: A's text then B's, joined by `separator`; a page of
    // one side falls back to the text for every page.
    static std::string Text(const Slots &slots, PartKind kind, PageSide side,
                            const std::string &separator);
    // These slots hold a header or footer for left or right pages only.
    static bool HasSides(const Slots &slots);
    bool FacingPages() const;

private:
    static size_t Slot(PartKind kind, int letter, PageSide pages);
    std::vector<Slots> sections_ = std::vector<Slots>(1);
    Slots pending_;
    std::array<bool, kSlots> pendingSet_{};
};

// Tracks the character and paragraph formatting in force; renderers read chars_ and para_.
class FormattedSink : public DocumentSink {
public:
    void OnCharHeight(uint32_t halfPoints) override { chars_.halfPoints = halfPoints; }
    void OnFont(uint32_t number) override {
        chars_.font = number;
        encoding_ = EncodingOf(number);
    }
    void OnAttribute(uint32_t attribute, bool on) override;
    void OnLineSpacing(uint32_t mode, uint32_t pitch) override {
        para_.spacingMode = mode;
        para_.pitch = pitch;
    }
    void OnAlignment(uint32_t value) override { para_.alignment = value; }
    void OnIndents(int32_t left, int32_t right, int32_t firstLine) override {
        para_.left = left;
        para_.right = right;
        para_.firstLine = firstLine;
    }
    void OnTabStops(const std::vector<TabStop> &stops) override;
    void OnPageMargins(const PageMargins &margins) override {
        page_.left = margins.leftTwips;
        page_.right = margins.rightTwips;
        page_.top = margins.topTwips;
        page_.bottom = margins.bottomTwips;
        shiftLeft_ = shiftRight_ = 0;
    }
    void OnMargins(int32_t left, int32_t right) override {
        shiftLeft_ = left - page_.left;
        shiftRight_ = right - page_.right;
    }

protected:
    struct Margins {
        int32_t left = kDefaultMarginTwips, right = kDefaultMarginTwips;
        int32_t top = kDefaultMarginTwips, bottom = kDefaultMarginTwips;
    };

    // A body paragraph's formatting: a later margin code moves the margins from the page's, and
    // the paragraph takes the difference as indents of its own, its tab stops (measured from the
    // margin in force) moving with it.
    ParaFormat BodyFormat() const;

    // Keeps which faces of the font table have encodings of their own (Symbol, Zapf Dingbats).
    void NoteFaces(const std::vector<FontEntry> &fonts);
    // A byte of the text in the face in force, as the character it stands for.
    char32_t Character(uint8_t byte) const { return DocumentCharacter(byte, encoding_); }
    // The encoding of the face in force.
    FaceEncoding Encoding() const { return encoding_; }

    CharFormat chars_;
    ParaFormat para_;
    Margins page_;  // the page's margins, from the paper's edges

private:
    FaceEncoding EncodingOf(uint32_t font) const;
    int32_t shiftLeft_ = 0, shiftRight_ = 0;
    std::map<uint32_t, FaceEncoding> encodings_;       // by font number; the rest are Mac Roman
    FaceEncoding encoding_ = FaceEncoding::kMacRoman;  // of chars_.font
};

// Text that waits for the end of the document: in memory up to 64 KB, then in a temporary file,
// so that a long document costs no more memory than its longest paragraph.
class Spool {
public:
    Spool() = default;
    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;
    ~Spool();

    void Append(std::string_view text);
    // Appends everything `other` holds (read from its start), then empties it; false when
    // reading or writing failed.
    bool Take(Spool &other);
    // Writes everything appended so far to `out`, or to `file`; false when a write failed.
    bool CopyTo(std::ostream &out);
    bool CopyTo(std::FILE *file);

    // The bytes appended so far, and whether any are.
    uint64_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // Reading in order from the start: Rewind, then Read until it gives 0. Appending between
    // the two is not allowed. Rewind is false when the text cannot be read back.
    bool Rewind();
    size_t Read(char *to, size_t capacity);
    // A write or read of the temporary file failed.
    bool Failed() const { return failed_; }
    // Everything is dropped and the temporary file, if any, closed: the next text starts anew.
    void Clear();

private:
    bool Spill();
    std::string memory_;
    std::FILE *file_ = nullptr;
    bool failed_ = false;
    uint64_t size_ = 0;
    size_t memoryRead_ = 0;  // bytes of memory_ given out by Read once the file is read
};

// What a renderer appends for each byte of the text in one face encoding, made once from its own
// function of one character, so that a run of bytes is appended from the table with the same
// result as character by character. An entry of size 0 is a byte that stands for a space.
struct ByteText {
    uint8_t size;
    char text[15];
};
using ByteTexts = std::array<ByteText, 256>;

// Appends the texts of `count` bytes to `out` through a stack buffer: each entry is copied
// whole, a fixed-size copy, and the end moves by its size (an entry of size 0 adds nothing).
inline void AppendByteTexts(std::string &out, const uint8_t *bytes, size_t count,
                            const ByteTexts &table) {
    char chunk[4096];
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        if (used > sizeof chunk - sizeof(ByteText::text)) {
            out.append(chunk, used);
            used = 0;
        }
        const ByteText &t = table[bytes[i]];
        std::memcpy(chunk + used, t.text, sizeof t.text);
        used += t.size;
    }
    out.append(chunk, used);
}
template <typename AppendCharacter>  // void(std::string &, char32_t)
ByteTexts MakeByteTexts(FaceEncoding encoding, AppendCharacter append) {
    ByteTexts table{};
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = DocumentCharacter(static_cast<uint8_t>(b), encoding);
        if (cp == ' ') continue;
        std::string text;
        append(text, cp);
        table[b].size = static_cast<uint8_t>(text.copy(table[b].text, sizeof table[b].text));
    }
    return table;
}

// The tables of the three face encodings, by FaceEncoding, for an output where a space is
// written as a space like any other character (its entries are " " rather than size 0).
template <typename AppendCharacter>  // void(std::string &, char32_t)
std::array<ByteTexts, 3> MakeByteTextsWithSpaces(AppendCharacter append) {
    std::array<ByteTexts, 3> tables{};
    const FaceEncoding encodings[3] = {FaceEncoding::kMacRoman, FaceEncoding::kSymbol,
                                       FaceEncoding::kDingbats};
    for (size_t i = 0; i < tables.size(); ++i) {
        tables[i] = MakeByteTexts(encodings[i], append);
        for (ByteText &t : tables[i]) {
            if (t.size == 0) t = ByteText{1, " "};
        }
    }
    return tables;
}

// "12", "12.5", "-0.25": a number with at most two decimals and no trailing zeros.
std::string ShortNumber(double value);

}  // namespace mwp1::host
