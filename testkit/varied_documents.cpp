#include "testkit/varied_documents.h"

#include <string>
#include <vector>

#include "testkit/seeded_random.h"

namespace mwp1::test {
namespace {

constexpr const char *kWords[] = {
    "the",    "of",    "and",   "a",      "to",   "margin", "tab",    "column",
    "Price",  "12.50", "1,250", "total",  "note", "page",   "letter", "indent",
    "centre", "right", "x",     "report", "3.14", "draft",  "see",    "Q3",
};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

// The attribute switches in pairs, on then off (bold, italic, underline, ...).
constexpr uint8_t kAttributeOn[] = {0x9D, 0xB2, 0x94, 0x92, 0xB4, 0xB6, 0xBD, 0xBC};
constexpr uint8_t kAttributeOff[] = {0x9C, 0xB3, 0x95, 0x93, 0xB5, 0xB7, 0xB8, 0xB9};
constexpr uint32_t kAttributeCount = sizeof kAttributeOn;

constexpr uint8_t kFonts[] = {0, 1, 2, 3, 4, 13, 20, 21, 22, 23, 10};

class VariedWriter {
public:
    VariedWriter(uint64_t seed) : r_(seed) {}

    Bytes Write(size_t bytes) {
        if (r_.OneIn(8)) b_.Paragraph();  // a break before anything
        if (r_.OneIn(3)) Margins();       // margins before the first text
        if (r_.OneIn(3)) TabSet();
        while (b_.size() < bytes) Paragraph();
        if (r_.OneIn(4)) Words(b_, r_.Between(1, 4));  // a last paragraph without a break
        if (r_.OneIn(6)) FormattingCode(b_);           // or a code after the last break
        return r_.OneIn(10) ? WithMacBinaryHeader(b_.Build()) : b_.Build();
    }

private:
    void Words(DocumentBuilder &b, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            if (i > 0) b.Byte(r_.OneIn(6) ? 0x0D : 0x20);
            b.Text(kWords[r_.Below(kWordCount)]);
        }
    }

    std::vector<TabStop> Stops() {
        std::vector<TabStop> stops;
        const uint32_t n = r_.OneIn(12) ? 0 : r_.OneIn(20) ? r_.Between(38, 44) : r_.Between(1, 8);
        uint16_t at = static_cast<uint16_t>(r_.Between(0, 90));
        for (uint32_t i = 0; i < n; ++i) {
            // Mostly rising, now and then out of order or twice at one place.
            if (!r_.OneIn(10)) at = static_cast<uint16_t>(at + r_.Between(0, 80));
            const uint16_t points = r_.OneIn(15) ? static_cast<uint16_t>(r_.Between(0, 700)) : at;
            stops.push_back({static_cast<uint8_t>(r_.OneIn(10) ? r_.Between(8, 254) : r_.Below(8)),
                             points});
        }
        return stops;
    }

    // Each draw its own statement: the order in which a call's arguments are worked out is the
    // compiler's, and the bytes must be the same for every compiler.
    void TabSet() {
        const std::vector<TabStop> stops = Stops();
        b_.TabSet(stops, r_.OneIn(3) ? Stops() : std::vector<TabStop>{});
    }

    void Margins() {
        // 0 leaves a margin as it was.
        const auto side = [this] {
            return static_cast<uint16_t>(r_.OneIn(6) ? 0 : r_.Between(18, 180));
        };
        const uint16_t left = side();
        b_.Margins(left, side());
    }

    // A code that changes the formatting in force, as may stand anywhere in a paragraph.
    void FormattingCode(DocumentBuilder &b) {
        switch (r_.Below(14)) {
        case 0: b.Indent(static_cast<uint16_t>(r_.Between(0, 144))); break;
        case 1: b.IndentBoth(static_cast<uint16_t>(r_.Between(0, 144))); break;
        case 2: b.FirstLineLeft(static_cast<uint16_t>(r_.Between(0, 72))); break;
        case 3: b.CentreParagraphOnce(); break;
        case 4: b.FlushRightParagraphOnce(); break;
        case 5: b.Alignment(static_cast<uint8_t>(r_.Below(4))); break;
        case 6: b.Font(kFonts[r_.Below(sizeof kFonts)]); break;
        case 7: b.CharSize(static_cast<uint8_t>(r_.Between(6, 36))); break;
        case 8: b.LineSpacing(static_cast<uint8_t>(r_.Between(1, 6))); break;
        case 9: b.LineHeight(static_cast<uint8_t>(r_.Between(8, 30))); break;
        case 10: b.AlignChar(r_.OneIn(2) ? ',' : '.'); break;
        case 11: b.UnderlineStyle(static_cast<uint8_t>(r_.Below(4))); break;
        case 12: b.Byte(kAttributeOn[r_.Below(kAttributeCount)]); break;
        default: b.Byte(kAttributeOff[r_.Below(kAttributeCount)]); break;
        }
    }

    // A note's or header's text: a few short paragraphs with codes in them, a break now and then
    // first or last, an attribute or a tab set left in force at its end.
    Bytes SubdocText() {
        DocumentBuilder t;
        if (r_.OneIn(5)) t.Paragraph();
        const uint32_t paragraphs = r_.Between(1, 3);
        for (uint32_t p = 0; p < paragraphs; ++p) {
            if (r_.OneIn(3)) FormattingCode(t);
            if (r_.OneIn(6)) t.TabSet(Stops());
            Words(t, r_.Between(1, 5));
            if (r_.OneIn(3)) t.Tab().Text(kWords[r_.Below(kWordCount)]);
            if (r_.OneIn(3)) FormattingCode(t);
            if (p + 1 < paragraphs || r_.OneIn(3)) t.Paragraph();
        }
        return t.Build();
    }

    void Subdoc() {
        const uint32_t kind = r_.Below(6);
        const Bytes text = kind == 4 ? Bytes{} : SubdocText();  // a header with no text
        const auto shortItems = static_cast<uint16_t>(r_.Below(4));
        const auto longItems = static_cast<uint16_t>(r_.Below(2));
        const auto type = static_cast<uint8_t>(r_.Below(32));
        switch (kind) {
        case 0:
        case 1: b_.Footnote(text, shortItems, longItems); break;
        case 2: b_.Endnote(text); break;
        case 3:
        case 4: b_.Header(text, type); break;
        default: b_.Header(text, DocumentBuilder::kFooterAEveryPage); break;
        }
    }

    // A piece of a line: words, a tab and what follows it, or a code.
    void Piece() {
        switch (r_.Below(12)) {
        case 0:
        case 1:
        case 2: Words(b_, r_.Between(1, 6)); break;
        case 3:
        case 4: b_.Tab(); break;
        case 5: FormattingCode(b_); break;
        case 6:
            b_.Byte(kAttributeOn[r_.Below(kAttributeCount)]);
            Words(b_, r_.Between(1, 3));
            b_.Byte(kAttributeOff[r_.Below(kAttributeCount)]);
            break;
        case 7:
            if (r_.OneIn(3)) Subdoc();
            else Words(b_, 1);
            break;
        case 8:
            if (r_.OneIn(4)) TabSet();  // a tab set after text on the line
            else b_.Byte(0x2D).Text("x");
            break;
        case 9:
            if (r_.OneIn(5)) Margins();  // a margin code after text
            else b_.HardSpace();
            break;
        case 10: b_.Char(static_cast<uint8_t>(r_.Between(0x80, 0xFF))); break;
        default:
            if (r_.OneIn(4)) b_.Indent(static_cast<uint16_t>(r_.Between(9, 108)));  // after text
            else b_.Byte(r_.OneIn(2) ? 0xAC : 0xA9);
            break;
        }
    }

    void Columns() {
        if (r_.OneIn(2)) b_.ColumnDefinition(static_cast<uint8_t>(r_.Between(2, 4)));
        b_.Byte(0x87);
        const uint32_t n = r_.Between(1, 5);
        for (uint32_t i = 0; i < n; ++i) {
            // An indent, now and then with its first line moved back to the margin: only the
            // left indent stands, which entering the next column clears.
            const uint16_t indent = static_cast<uint16_t>(r_.Between(9, 72));
            if (r_.OneIn(3)) b_.Indent(indent);
            else if (r_.OneIn(3)) b_.Indent(indent).FirstLineLeft(indent);
            else if (r_.OneIn(4)) b_.IndentBoth(indent).FirstLineLeft(indent);
            Words(b_, r_.Between(1, 8));
            // The column breaks: a paragraph break that also moves to the next column, and the
            // codes that move on without one.
            static const uint8_t kAdvances[] = {0x8C, 0x8C, 0x0B, 0x0C, 0xAB, 0xAE, 0x0A};
            b_.Byte(kAdvances[r_.Below(sizeof kAdvances)]);
        }
        static const uint8_t kEnds[] = {0x88, 0xAF, 0xB0};
        b_.Byte(kEnds[r_.Below(sizeof kEnds)]);
    }

    void Paragraph() {
        // What opens a paragraph.
        switch (r_.Below(10)) {
        case 0: TabSet(); break;
        case 1: Margins(); break;
        case 2: FormattingCode(b_); break;
        case 3:
            if (r_.OneIn(3)) Subdoc();
            break;
        case 4:
            if (r_.OneIn(4)) {
                Columns();
                return;
            }
            break;
        default: break;
        }
        const uint32_t pieces = r_.OneIn(10) ? 0 : r_.Between(1, 10);
        for (uint32_t i = 0; i < pieces; ++i) Piece();
        // What closes it: mostly a plain break, now and then right after a tab set, a margin
        // code, an indent or a note; twice in a row; a hard page before it.
        switch (r_.Below(12)) {
        case 0: TabSet(); break;
        case 1: Margins(); break;
        case 2: b_.Indent(static_cast<uint16_t>(r_.Between(9, 72))); break;
        case 3: Subdoc(); break;
        case 4: b_.HardPage(); break;
        case 5: b_.Paragraph(); break;
        default: break;
        }
        b_.Byte(r_.OneIn(25) ? 0xB0 : r_.OneIn(25) ? 0x8C : 0x0A);
    }

    SeededRandom r_;
    DocumentBuilder b_;
};

}  // namespace

Bytes VariedDocument(uint64_t seed, size_t bytes) { return VariedWriter(seed).Write(bytes); }

}  // namespace mwp1::test
