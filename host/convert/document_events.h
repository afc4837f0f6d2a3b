// The reference host's renderer interface: what a document says, as events in reading order.
//
// The dispatcher (host/convert/dispatcher.h) registers the filter's fifteen output routines and turns
// their calls into calls on a DocumentSink. The numbers keep the filter's values; what they mean
// is defined once in host/convert/meanings.h.
//
// Formatting events are states, not toggles. Every VwStreamRead begins by re-sending the
// formatting in force; the dispatcher drops anything that does not change the state it has
// already reported, so a sink sees each change once, whether the document was read in one go or
// stopped and resumed at every break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mwp1::host {

// One entry of the font table declared before the text (OutFontListEntry).
struct FontEntry {
    uint32_t number = 0;  // the number OutFont uses
    uint32_t family = 0;  // meanings.h: kFontFamilyDecorative / kFontFamilyText
    std::string name;     // as the filter gives it (ASCII)
};

// One tab stop (TabStopInfo, copied); meanings.h names the types and leaders. The document
// measures a stop from the paper's left edge (TabStopInfo.position); the dispatcher subtracts
// the left margin in force (PageMargins, then DocumentSink::OnMargins), so that `position` is
// what a renderer lays out with. A stop left of the margin has a negative position.
struct TabStop {
    int32_t type = 0;
    int32_t alignChar = 0;
    int32_t leaderChar = 0;
    int32_t position = 0;   // twips from the left margin
    int32_t fromPaper = 0;  // twips from the paper's left edge, as the filter reported it
};

inline bool operator==(const TabStop &a, const TabStop &b) {
    return a.type == b.type && a.alignChar == b.alignChar && a.leaderChar == b.leaderChar &&
           a.position == b.position && a.fromPaper == b.fromPaper;
}
inline bool operator!=(const TabStop &a, const TabStop &b) { return !(a == b); }

// What a sub-document is. The filter reports headers, footers and notes alike; the host reads
// what each one is from the file itself (host/convert/code_walk.h), with the evidence in
// docs/FORMAT-NOTES.md:
//   code 0xD1, type byte at offset 5: low two bits 0 header A, 1 header B, 2 footer A,
//     3 footer B; bits 2 to 4 the pages (kPages* below; none set: discontinued from here on);
//   code 0xE2, byte at offset 5: bit 0x02 set for an endnote; offset 6: the note's number,
//     16-bit.
enum class SubdocKind {
    kUnknown,  // the host found no code for it in its own walk (a damaged or odd file)
    kHeader,
    kFooter,
    kFootnote,
    kEndnote,
};

// SubdocInfo::pages, for headers and footers: the pages it is printed on.
constexpr uint8_t kPagesEvery = 1;
constexpr uint8_t kPagesOdd = 2;
constexpr uint8_t kPagesEven = 4;

struct SubdocInfo {
    int number = 0;         // 1, 2, ... every sub-document in order of appearance: unique, for
                            // ids and links, whatever its kind
    uint32_t position = 0;  // file position of the sub-document's first text byte
    SubdocKind kind = SubdocKind::kUnknown;
    // Headers and footers.
    char letter = 0;    // 'A' or 'B' (two of each can be in force at once)
    uint8_t pages = 0;  // kPages* bits; 0: discontinued, the header or footer of this
                        // kind and letter stops here (its text, if any, is still given)
    // Footnotes and endnotes.
    int noteNumber = 0;       // the number the reader sees: the document's own (offset 6) when it
                              // gives one (not 0), else counted in the note's own series
                              // (footnotes and endnotes are numbered apart)
    uint32_t codeOffset = 0;  // file offset of the code byte (0xD1 or 0xE2); 0 when unknown
    // A note that stands inside a header, footer or another note, which the filter passes over:
    // the host reads its text itself and gives it right after the sub-document it stood in,
    // whose label this is ("Header A, every page"); empty for every other sub-document.
    std::string within;
};

// The page's margins: those the document sets before its first text, else one inch each. Code
// 0xC0 holds the left and right margins (points from the paper's edges, at offsets 5 and 7),
// 0xCE the top one and 0xD0 the bottom one (points, at offset 3). Later margin codes do not
// change the page but the margins in force (DocumentSink::OnMargins). Distances in twips.
struct PageMargins {
    int32_t leftTwips = 1440;
    int32_t rightTwips = 1440;
    int32_t topTwips = 1440;
    int32_t bottomTwips = 1440;
    bool fromDocument = false;  // a 0xC0 code set the left and right ones
    uint32_t codeOffset = 0;    // where that code stands
};

// A picture: code 0xF5, a length code whose body holds a QuickDraw picture (host/pict/). The
// body, as libwpd reads it: a byte, one more byte when that one is not 0, the picture's width
// and height (16-bit, points), 6 bytes not used, the data's 16-bit size, then the data: a PICT
// without the 512-byte header of a PICT file, starting with its own size and frame.
struct PictureInfo {
    int number = 0;           // 1, 2, ... in order of appearance
    uint32_t codeOffset = 0;  // file offset of the 0xF5 code byte
    uint32_t codeLength = 0;  // the code's 32-bit length
    uint16_t widthPoints = 0;
    uint16_t heightPoints = 0;
    uint32_t dataOffset = 0;  // file offset of the picture data
    uint16_t dataLength = 0;
};

// Where and how a document is damaged: the data ends inside a code, a length or a
// sub-document, or the filter abandoned a code it could not read (the text before is
// complete); or the Mac wrapper around it is (a CRC that fails, an entry cut short). The one
// form of damage everywhere it is told: events, results, outcomes, reports.
struct Damage {
    static constexpr const char *kInDocument = "document";
    Damage() = default;
    Damage(uint64_t at, std::string why, std::string in = kInDocument)
        : where(std::move(in)), offset(at), reason(std::move(why)) {}
    std::string where = kInDocument;  // "document", or the wrapper's name ("BinHex", ...)
    uint64_t offset = 0;  // in the input (or its data fork): of the damaged code, the data's end
    std::string reason;   // one line, e.g. "the data ends inside the footnote at offset 275: its
                          // length 51 reaches past the end of the data"
};

// Receives a document. Every method has an empty default, so a sink overrides what it renders.
// Calls arrive in document order; between OnSubdocBegin and OnSubdocEnd they belong to the
// sub-document (sub-documents do not nest). OnDocumentEnd is the last call, exactly once, whatever
// the outcome (also after OnAbort or a failed read), so a sink can close its output there; only a
// conversion cancelled through its progress hook ends without it, its output abandoned.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;

    // Before the text.
    virtual void OnFontTable(const std::vector<FontEntry> & /*fonts*/) {}  // all 17 at once
    virtual void OnPageMargins(const PageMargins & /*margins*/) {}  // once, after the font table

    // Text.
    virtual void OnChar(uint8_t /*macRoman*/) {}  // a Mac Roman byte, 1..255
    // A run of characters, in order, that nothing else separates: the dispatcher gathers
    // consecutive OutChar calls and hands them over at once (before any other event), so a sink
    // can append a whole run instead of paying a virtual call per character. The default
    // forwards each byte to OnChar, so a sink that only overrides OnChar sees exactly the same.
    virtual void OnChars(const uint8_t *macRoman, size_t count) {
        for (size_t i = 0; i < count; ++i) OnChar(macRoman[i]);
    }
    // meanings.h: kSpecial*. An indent code after text on the line (0xCC, 0xE0) moves the text
    // to the next tab stop as a tab does: it arrives as kSpecialTab, then OnIndents with the new
    // left and right indents for the lines that follow and the first-line indent unchanged (the
    // line already began).
    virtual void OnSpecial(uint32_t /*code*/) {}
    virtual void OnParagraphBreak() {}
    // A one-paragraph centre or flush-right code (0xC3, 0xC4) after text on its line: the whole
    // paragraph takes the alignment (OnAlignment follows), and a renderer that keeps no alignment
    // keeps the words before the code apart from those after it, as a tab does.
    virtual void OnAlignedAfterText() {}

    // Character formatting.
    virtual void OnCharHeight(uint32_t /*halfPoints*/) {}
    virtual void OnFont(uint32_t /*fontNumber*/) {}                   // a number of the font table
    virtual void OnAttribute(uint32_t /*attribute*/, bool /*on*/) {}  // meanings.h: kAttr*

    // Paragraph formatting.
    virtual void OnLineSpacing(uint32_t /*mode*/, uint32_t /*pitchTwips*/) {}
    virtual void OnAlignment(uint32_t /*value*/) {}  // meanings.h: kAlign*
    virtual void OnIndents(int32_t /*leftTwips*/, int32_t /*rightTwips*/,
                           int32_t /*firstLineTwips*/) {}
    virtual void OnTabStops(const std::vector<TabStop> & /*stops*/) {}  // the complete list

    // The left and right margins in force change: a margin code (0xC0) after the first text, from
    // the paragraph it stands in on. Twips from the paper's edges. The page keeps its own
    // (OnPageMargins); tab stops from here on, and the list in force (sent again at once), are
    // measured from the new left margin. Margin codes inside sub-documents are not followed.
    virtual void OnMargins(int32_t /*leftTwips*/, int32_t /*rightTwips*/) {}

    // Headers, footers, footnotes, endnotes, where their codes stand in the text. A header or
    // footer stands before the text of the page where it takes effect (often the first);
    // a footnote where its marker goes, an endnote likewise.
    virtual void OnSubdocBegin(const SubdocInfo & /*info*/) {}
    virtual void OnSubdocEnd() {}

    // A picture where its code stands (at the end of the paragraph that holds it: the filter
    // reports nothing there, the host's walk finds it by the next break). `data` holds the
    // picture's dataLength bytes, valid during the call only.
    virtual void OnPicture(const PictureInfo & /*info*/, const uint8_t * /*data*/,
                           size_t /*size*/) {}

    // OutFormat sub-codes the host does not know (none today; kept so that nothing is lost).
    virtual void OnOtherFormat(uint32_t /*subCode*/, int32_t, int32_t, int32_t) {}

    // The filter found a damaged code (OutAbort) and stopped there; the text before it is
    // complete. OnDamage follows with where and what.
    virtual void OnAbort(uint32_t /*errorCode*/) {}
    // The document is damaged: sent once, after everything that could be read and before
    // OnDocumentEnd, whether the filter abandoned a code or the data just ended inside one (which
    // the filter reads through without a word). A renderer marks it in its output.
    virtual void OnDamage(const Damage & /*damage*/) {}

    virtual void OnDocumentEnd() {}

    // False for a sink that lays out no character or paragraph formatting: the dispatcher then
    // sends it none of OnCharHeight, OnAttribute, OnLineSpacing, OnAlignment, OnIndents,
    // OnTabStops and OnMargins, so that they do not cut its runs of characters (OnChars comes
    // before any other event). Asked once, before the first event.
    virtual bool LaysOutFormatting() const { return true; }
};

}  // namespace mwp1::host
