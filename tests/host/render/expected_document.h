// What a document says, straight from the filter's events, in the terms the LibreOffice tests
// compare: paragraphs with their text (Unicode; tabs as \t, notes left out), the formatting of
// each character and of the paragraph, the notes, and the headers and footers. Built without the
// RTF and OpenDocument writers, so that it can tell when they lose something.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "host/convert/document_events.h"
#include "host/convert/meanings.h"

namespace mwp1::test {

struct ExpectedChar {
    std::vector<uint32_t> attributes;  // on, in any order
    uint32_t font = 0;
    uint32_t halfPoints = 24;
    bool Has(uint32_t a) const;
};

struct ExpectedParagraph {
    std::u32string text;
    std::u32string marked;  // the text with each note's number where it stands
    std::vector<ExpectedChar> chars;
    uint32_t alignment = host::kAlignLeft;
    int32_t left = 0, right = 0, firstLine = 0;
    uint32_t spacingMode = host::kSpacingAtLeast, pitch = 240;
    std::vector<host::TabStop> tabs;
    bool pageBreakBefore = false;
};

struct ExpectedNote {
    bool endnote = false;
    std::u32string text;  // paragraphs joined by \n
};

class ExpectedDocument : public host::DocumentSink {
public:
    std::vector<ExpectedParagraph> paragraphs;
    std::vector<ExpectedNote> notes;
    std::map<std::string, std::u32string> running;  // "header", "footer" -> paragraphs by \n
    std::map<uint32_t, std::string> fontNames;

    int32_t marginLeft = 1440, marginRight = 1440, marginTop = 1440, marginBottom = 1440;

    void OnFontTable(const std::vector<host::FontEntry> &fonts) override;
    void OnPageMargins(const host::PageMargins &m) override {
        marginLeft = m.leftTwips;
        marginRight = m.rightTwips;
        marginTop = m.topTwips;
        marginBottom = m.bottomTwips;
    }
    // A later margin code: body paragraphs from here on stand that much further in, measured
    // from the page's margins, and so do their tab stops.
    void OnMargins(int32_t left, int32_t right) override {
        shiftLeft_ = left - marginLeft;
        shiftRight_ = right - marginRight;
    }
    void OnChar(uint8_t c) override;
    void OnSpecial(uint32_t code) override;
    void OnParagraphBreak() override;
    void OnCharHeight(uint32_t h) override { chars_.halfPoints = h; }
    void OnFont(uint32_t n) override { chars_.font = n; }
    void OnAttribute(uint32_t attribute, bool on) override;
    void OnLineSpacing(uint32_t mode, uint32_t pitch) override {
        format_.spacingMode = mode;
        format_.pitch = pitch;
    }
    void OnAlignment(uint32_t v) override { format_.alignment = v; }
    void OnIndents(int32_t l, int32_t r, int32_t f) override {
        format_.left = l;
        format_.right = r;
        format_.firstLine = f;
    }
    void OnTabStops(const std::vector<host::TabStop> &stops) override { format_.tabs = stops; }
    void OnSubdocBegin(const host::SubdocInfo &info) override;
    void OnSubdocEnd() override;
    void OnDocumentEnd() override;

private:
    void Add(char32_t c);
    void EndParagraph();

    ExpectedChar chars_;
    ExpectedParagraph format_;  // the paragraph formatting in force (its text unused)
    ExpectedParagraph current_;
    bool started_ = false;  // current_ has text, or an empty paragraph was ended
    bool pageBreak_ = false;
    bool bodyText_ = false;  // a body paragraph has been written
    // Inside a sub-document.
    bool inSubdoc_ = false;
    host::SubdocInfo subdoc_;
    std::vector<ExpectedParagraph> subdocParagraphs_;
    ExpectedParagraph saved_;  // the body paragraph the sub-document stands in
    bool savedStarted_ = false;
    std::map<std::string, std::array<std::u32string, 2>> byLetter_;  // slot -> A, B
    int footnotes_ = 0, endnotes_ = 0;
    int32_t shiftLeft_ = 0, shiftRight_ = 0;
};

}  // namespace mwp1::test
