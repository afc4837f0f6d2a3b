/*
 * Produces test documents as byte vectors, one paragraph after another. MakeDocument picks a
 * paragraph function by kind, gives it a fresh DocumentBuilder, and appends the finished bytes
 * until the requested size is reached. The paragraph functions write their words through
 * ProseWriter, which tracks the column to place soft returns, and put formatting, notes or long
 * codes around them. One SeededRandom is passed by reference through all of them, so the order of
 * the draws decides the bytes: adding, removing or moving a draw changes everything written after
 * it.
 */
#include "bench/bench_documents.h"

#include <cstring>
#include <string>

#include "testkit/document_builder.h"
#include "testkit/seeded_random.h"

namespace mwp1::bench {
namespace {

using test::Bytes;
using test::DocumentBuilder;
using test::SeededRandom;
using test::TabStop;

// Two rules hold here. Each word starts with a lower-case letter, which Word needs for capitals,
// and the 32 short common words come first, so that index 32 ("letter") starts the longer words
// that may follow a hyphen.
constexpr const char *kWords[] = {
    "the",      "of",       "and",     "a",         "to",        "in",      "is",      "that",
    "it",       "was",      "for",     "on",        "are",       "with",    "as",      "be",
    "at",       "by",       "this",    "from",      "or",        "had",     "not",     "but",
    "what",     "all",      "were",    "when",      "we",        "there",   "can",     "an",
    "letter",   "document", "printer", "margin",    "paragraph", "office",  "meeting", "report",
    "quarter",  "schedule", "budget",  "committee", "proposal",  "summary", "draft",   "review",
    "customer", "product",  "market",  "season",    "harvest",   "village", "river",   "morning",
    "evening",  "history",  "careful", "important", "several",   "between", "however", "question",
};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

// Writes prose the way a word processor stores it: words and spaces, a soft return (0x0D) in
// place of the space at each line end, sentences ended by a full stop, now and then a hyphen
// code (0x2D) joining two words.
class ProseWriter {
public:
    ProseWriter(DocumentBuilder &b, SeededRandom &r) : b_(b), r_(r) {}

    // Adds to column_ what it writes, so that Space can tell when the line is full.
    void Word(bool capital = false) {
        std::string word = kWords[r_.Below(kWordCount)];
        // Shifts an ASCII lower-case letter to its capital, so 't' becomes 'T'. Any other first
        // character would turn into a wrong byte.
        if (capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        b_.Text(word);
        column_ += word.size();
        if (r_.OneIn(60)) {
            b_.Byte(0x2D);
            // Draws from indexes 32 to 63 only, so the second half of a hyphenated word is a
            // longer one. The 1 added to the column below is the hyphen byte.
            const char *joined = kWords[32 + r_.Below(kWordCount - 32)];
            b_.Text(joined);
            column_ += 1 + std::strlen(joined);
        }
    }

    // Breaks after the word that reaches the limit, so a line can run past it. With a limit of 66
    // and the column at 64, a space and "meeting" bring it to 72, and the next call writes the
    // soft return and draws a new limit.
    void Space() {
        if (column_ >= lineLength_) {
            b_.Byte(0x0D);
            column_ = 0;
            lineLength_ = r_.Between(58, 72);
        } else {
            b_.Text(" ");
            ++column_;
        }
    }

    // The comma test leaves out the last word, so a comma never stands right before the full stop.
    // Commas and the full stop are not counted in column_.
    void Sentence(uint32_t words) {
        for (uint32_t i = 0; i < words; ++i) {
            if (i > 0) Space();
            Word(i == 0);
            if (i + 1 < words && r_.OneIn(9)) b_.Text(",");
        }
        b_.Text(".");
    }

    void EndParagraph() {
        b_.Paragraph();
        column_ = 0;
    }

private:
    // Both are borrowed: the builder and the generator have to outlive the writer.
    DocumentBuilder &b_;
    SeededRandom &r_;
    size_t column_ = 0;
    // The limit of the first line. A writer is made for each paragraph, so each one starts from 66
    // and varies only from its second line on.
    size_t lineLength_ = 66;
};

void TextParagraph(DocumentBuilder &b, SeededRandom &r) {
    ProseWriter prose(b, r);
    const uint32_t sentences = r.Between(2, 8);
    for (uint32_t s = 0; s < sentences; ++s) {
        if (s > 0) prose.Space();
        prose.Sentence(r.Between(6, 22));
    }
    prose.EndParagraph();
}

// Positions are running sums of steps of at least 18, so the stops come out in ascending order
// without duplicates. Eight steps of 72 make 576 at most, well inside uint16_t.
std::vector<TabStop> SomeTabStops(SeededRandom &r) {
    std::vector<TabStop> stops;
    uint16_t points = 0;
    const uint32_t count = r.Between(3, 8);
    for (uint32_t i = 0; i < count; ++i) {
        points = static_cast<uint16_t>(points + r.Between(18, 72));
        stops.push_back({static_cast<uint8_t>(r.Below(8)), points});
    }
    return stops;
}

// One formatting change, of the kinds a styled letter or report carries between its words.
void FormattingChange(DocumentBuilder &b, ProseWriter &prose, SeededRandom &r) {
    // The first byte of a pair is written before the words and the second after them. Below(6) in
    // the switch has to match the number of pairs.
    static constexpr uint8_t kAttributePairs[][2] = {
        {0x9D, 0x9C}, {0x94, 0x95}, {0xB2, 0xB3}, {0xB4, 0xB5}, {0xB6, 0xB7}, {0x92, 0x93},
    };
    // Each branch writes at least one word and no leading space, because the caller has already
    // written the separator. Three of the eight values lead to an attribute pair.
    switch (r.Below(8)) {
    case 0:
    case 1:
    case 2: {  // a word or two with an attribute on
        const uint8_t *pair = kAttributePairs[r.Below(6)];
        b.Byte(pair[0]);
        prose.Word();
        if (r.OneIn(2)) {
            prose.Space();
            prose.Word();
        }
        b.Byte(pair[1]);
        break;
    }
    case 3:
        b.Tab();
        prose.Word();
        break;
    case 4:
        b.Font(static_cast<uint8_t>(r.Below(17)));
        prose.Word();
        break;
    case 5:
        b.CharSize(static_cast<uint8_t>(r.Between(9, 24)));
        prose.Word();
        break;
    case 6:
        if (r.OneIn(2)) {
            b.Indent(static_cast<uint16_t>(r.Between(18, 72)));
        } else {
            b.IndentBoth(static_cast<uint16_t>(r.Between(18, 36)));
        }
        prose.Word();
        break;
    default:
        b.UnderlineStyle(static_cast<uint8_t>(r.Below(4)));
        b.Byte(0x94);
        prose.Word();
        b.Byte(0x95);
        break;
    }
}

void FormattingParagraph(DocumentBuilder &b, SeededRandom &r, uint32_t index) {
    // Paragraphs 0, 4, 8 and so on start with a tab set. It and the other paragraph settings go in
    // before the first word.
    if (index % 4 == 0) b.TabSet(SomeTabStops(r));
    if (r.OneIn(3)) b.Alignment(static_cast<uint8_t>(r.Below(4)));
    if (r.OneIn(5)) b.LineSpacing(static_cast<uint8_t>(r.Between(2, 4)));
    if (r.OneIn(6)) b.FlushRightParagraphOnce();
    ProseWriter prose(b, r);
    const uint32_t words = r.Between(20, 90);
    // Starts at 2 or more, so the countdown cannot wrap below zero and the first step is a plain,
    // capitalized word. From 2, step 0 leaves 1 and step 1 reaches 0 and makes a change.
    uint32_t untilChange = r.Between(2, 5);
    for (uint32_t i = 0; i < words; ++i) {
        if (i > 0) prose.Space();
        if (--untilChange == 0) {
            FormattingChange(b, prose, r);
            untilChange = r.Between(2, 5);
        } else {
            prose.Word(i == 0);
        }
    }
    b.Text(".");
    prose.EndParagraph();
}

// Uses a builder and writer of its own, so the note's line breaks do not disturb the column of the
// text around it.
Bytes NoteText(SeededRandom &r, uint32_t sentences) {
    DocumentBuilder note;
    ProseWriter prose(note, r);
    for (uint32_t s = 0; s < sentences; ++s) {
        if (s > 0) prose.Space();
        if (r.OneIn(4)) note.Byte(0xB2);   // an attribute switched on inside the note and
        prose.Sentence(r.Between(4, 14));  // left on: the main text's state comes back after it
    }
    return note.Build();
}

void SubdocParagraph(DocumentBuilder &b, SeededRandom &r, uint32_t index) {
    // Paragraphs 0, 6, 12 and so on begin with a header or footer, ahead of their text.
    if (index % 6 == 0) b.Header(NoteText(r, r.Between(1, 2)), static_cast<uint8_t>(r.Below(4)));
    ProseWriter prose(b, r);
    const uint32_t sentences = r.Between(2, 6);
    for (uint32_t s = 0; s < sentences; ++s) {
        if (s > 0) prose.Space();
        prose.Sentence(r.Between(5, 16));
        // About three sentences in four get a footnote, and about a third of those carry a
        // non-zero shortItems.
        if (!r.OneIn(4)) {
            const auto shortItems = static_cast<uint16_t>(r.OneIn(3) ? r.Between(1, 4) : 0);
            b.Footnote(NoteText(r, r.Between(1, 3)), shortItems, 0);
        }
    }
    prose.EndParagraph();
}

Bytes Filler(SeededRandom &r, size_t size) {
    Bytes bytes(size);
    for (uint8_t &byte : bytes) byte = static_cast<uint8_t>(r.Next());
    return bytes;
}

// A code the reader does not interpret and passes over whole, mostly by repositioning: length
// codes up to 16 KB (most inside the buffer, the large ones past it), the long fixed codes, the
// column definition, and a scanned comment that is read to its closing byte.
void PassedOverCode(DocumentBuilder &b, SeededRandom &r) {
    static constexpr uint8_t kLengthCodes[] = {0xDF, 0xF5, 0xFA, 0xFE};
    static constexpr uint32_t kContentSizes[] = {64, 256, 1024, 4096, 16384};
    switch (r.Below(6)) {
    case 0:
    case 1: b.LengthCode(kLengthCodes[r.Below(4)], Filler(r, kContentSizes[r.Below(5)])); break;
    case 2: b.Code(0xE3, Bytes(148, 0)); break;
    case 3: b.Code(0xF1, Bytes(104, 0)); break;
    case 4: b.ColumnDefinition(static_cast<uint8_t>(r.Between(2, 4))); break;
    default: {
        Bytes comment = Filler(r, r.Between(16, 200));
        // Maps the random bytes into 0x20 to 0x7F, so none can equal the 0xEA code itself: 0xEA is
        // 234, 234 % 96 is 42, and the result is 0x4A.
        for (uint8_t &byte : comment) byte = static_cast<uint8_t>(0x20 + byte % 0x60);
        b.Code(0xEA, comment);
        break;
    }
    }
}

void PassedOverParagraph(DocumentBuilder &b, SeededRandom &r) {
    ProseWriter prose(b, r);
    prose.Sentence(r.Between(6, 30));
    const uint32_t codes = r.Between(1, 3);
    for (uint32_t i = 0; i < codes; ++i) PassedOverCode(b, r);
    prose.EndParagraph();
}

}  // namespace

// These names are also the words accepted on the command line. MeasureMemory puts them unquoted
// into a shell command and --kinds takes them as a list, so keep them free of spaces, commas and
// shell characters.
const char *KindName(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::kText: return "text";
    case DocumentKind::kFormatting: return "formatting";
    case DocumentKind::kSubdocs: return "subdocs";
    case DocumentKind::kPassedOver: return "passed-over";
    }
    return "?";
}

// Searches kAllKinds, so a new kind is found only once it is listed there. *kind is left untouched
// when the name is unknown.
bool KindFromName(const char *name, DocumentKind *kind) {
    for (DocumentKind k : kAllKinds) {
        if (std::strcmp(name, KindName(k)) == 0) {
            *kind = k;
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> MakeDocument(DocumentKind kind, size_t bytes, uint64_t seed) {
    // Mixing in the kind gives each one its own sequence from the same seed. kText is 0 and uses
    // the seed as it is.
    SeededRandom r(seed ^ static_cast<uint64_t>(kind));
    std::vector<uint8_t> document;
    // The largest paragraphs hold up to three codes of 16384 content bytes, 49152 in all, plus a
    // sentence, which stays below these 65536. The append below therefore need not reallocate.
    document.reserve(bytes + (64u << 10));  // more than the largest paragraph
    // The size is tested before each paragraph, so the last one is kept whole and a request for 0
    // bytes gives an empty document.
    for (uint32_t index = 0; document.size() < bytes; ++index) {
        DocumentBuilder paragraph;
        switch (kind) {
        case DocumentKind::kText: TextParagraph(paragraph, r); break;
        case DocumentKind::kFormatting: FormattingParagraph(paragraph, r, index); break;
        case DocumentKind::kSubdocs: SubdocParagraph(paragraph, r, index); break;
        case DocumentKind::kPassedOver: PassedOverParagraph(paragraph, r); break;
        }
        document.insert(document.end(), paragraph.bytes().begin(), paragraph.bytes().end());
    }
    return document;
}

}  // namespace mwp1::bench
