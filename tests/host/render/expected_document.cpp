/*
 * Turns the filter's events into plain paragraphs, notes and running texts that tests can compare
 * with. Formatting events only change the state in force; it is copied onto each character as it
 * arrives and onto each paragraph as it ends. A sub-document sets the unfinished body paragraph
 * aside, collects its own paragraphs, then becomes a note or a header or footer before the body
 * resumes. OnDocumentEnd must come last, as it writes out the text still pending.
 */
#include "tests/host/render/expected_document.h"

#include <algorithm>

#include "host/text/mac_roman.h"
#include "host/text/symbol_faces.h"

namespace mwp1::test {

bool ExpectedChar::Has(uint32_t a) const {
    return std::find(attributes.begin(), attributes.end(), a) != attributes.end();
}

void ExpectedDocument::OnFontTable(const std::vector<host::FontEntry> &fonts) {
    for (const host::FontEntry &f : fonts) fontNames[f.number] = f.name;
}

// Keeps text and chars the same length, so chars[i] describes text[i]. marked can grow longer,
// because note numbers go into it alone.
void ExpectedDocument::Add(char32_t c) {
    current_.text.push_back(c);
    current_.marked.push_back(c);
    current_.chars.push_back(chars_);
    started_ = true;
}

// Control bytes (through the character code) are shown as their Control Pictures: neither
// format can hold them as text.
// Text in Symbol and Zapf Dingbats is read in those faces' own encodings.
void ExpectedDocument::OnChar(uint8_t c) {
    // A font number missing from the font table is read as Mac Roman.
    const auto face = fontNames.find(chars_.font);
    const host::FaceEncoding encoding = face == fontNames.end()
                                            ? host::FaceEncoding::kMacRoman
                                            : host::EncodingOfFace(face->second);
    // Byte 0x01 becomes U+2401 by the addition. Delete does not fit that pattern, so 0x7F is
    // mapped to its picture, U+2421, separately.
    const char32_t cp = c < 0x20 ? 0x2400 + c : host::FaceToUnicode(c, encoding);
    Add(cp == 0x7F ? 0x2421 : cp);
}

void ExpectedDocument::OnSpecial(uint32_t code) {
    switch (code) {
    case host::kSpecialTab: Add('\t'); break;
    case host::kSpecialSoftHyphen: Add(0x00AD); break;
    case host::kSpecialHardSpace: Add(0x00A0); break;
    // Goes through OnChar, so the hyphen is read in the current font's encoding, unlike the fixed
    // code points above.
    case host::kSpecialHyphen: OnChar('-'); break;
    case host::kSpecialHardPage:
        // A hard page ends the text before it; the paragraph after it starts the new page.
        if (!current_.text.empty()) EndParagraph();
        if (!inSubdoc_) pageBreak_ = true;
        break;
    default: break;
    }
}

void ExpectedDocument::OnParagraphBreak() {
    started_ = true;
    EndParagraph();
}

void ExpectedDocument::OnAttribute(uint32_t attribute, bool on) {
    auto &a = chars_.attributes;
    // Removing before adding keeps an attribute from being listed twice, so a single "off" clears
    // it even after two "on" events.
    a.erase(std::remove(a.begin(), a.end(), attribute), a.end());
    if (on) a.push_back(attribute);
}

void ExpectedDocument::EndParagraph() {
    // A copy, so the formatting carries over to the next paragraph. It is taken at the end: a code
    // in mid-paragraph counts for the whole of it.
    ExpectedParagraph p = format_;
    p.text = std::move(current_.text);
    p.chars = std::move(current_.chars);
    p.marked = std::move(current_.marked);
    std::stable_sort(p.tabs.begin(), p.tabs.end(),
                     [](const host::TabStop &a, const host::TabStop &b) {
                         return a.position < b.position;
                     });
    current_ = ExpectedParagraph{};
    started_ = false;
    // Sub-document paragraphs leave before the margin shift and the page break, which stays
    // pending for the next body paragraph.
    if (inSubdoc_) {
        subdocParagraphs_.push_back(std::move(p));
        return;
    }
    p.pageBreakBefore = pageBreak_;
    // With a page margin of 1440 and a later one of 2160 the shift is 720, so a left indent of 360
    // becomes 1080.
    p.left += shiftLeft_;
    p.firstLine += shiftLeft_;
    p.right += shiftRight_;
    for (host::TabStop &t : p.tabs) t.position += shiftLeft_;
    pageBreak_ = false;
    paragraphs.push_back(std::move(p));
    bodyText_ = true;
}

void ExpectedDocument::OnSubdocBegin(const host::SubdocInfo &info) {
    inSubdoc_ = true;
    subdoc_ = info;
    subdocParagraphs_.clear();
    saved_ = std::move(current_);
    savedStarted_ = started_;
    current_ = ExpectedParagraph{};
    started_ = false;
}

void ExpectedDocument::OnSubdocEnd() {
    if (!inSubdoc_) return;
    // Closes a last paragraph that had no break, and gives an empty sub-document one empty
    // paragraph. This must precede clearing inSubdoc_, which decides where EndParagraph puts it.
    if (!current_.text.empty() || subdocParagraphs_.empty()) EndParagraph();
    std::u32string text;
    for (size_t i = 0; i < subdocParagraphs_.size(); ++i) {
        if (i) text.push_back('\n');
        text += subdocParagraphs_[i].text;
    }
    inSubdoc_ = false;
    current_ = std::move(saved_);
    started_ = savedStarted_;
    const host::SubdocKind kind = subdoc_.kind;
    if (kind == host::SubdocKind::kHeader || kind == host::SubdocKind::kFooter) {
        // Headers and footers defined before the body text run from the first page: "header"
        // on every page (or the odd, right-hand ones), "header-left" on the even ones; A then B.
        if (bodyText_) return;
        const bool even = (subdoc_.pages & host::kPagesEven) &&
                          !(subdoc_.pages & (host::kPagesEvery | host::kPagesOdd));
        const std::string slot =
            std::string(kind == host::SubdocKind::kHeader ? "header" : "footer") +
            (even ? "-left" : "");
        auto &letters = byLetter_[slot];
        // A code with no pages discontinues its letter by blanking the text, leaving the other
        // letter's in place.
        letters[subdoc_.letter == 'B' ? 1 : 0] = subdoc_.pages ? text : U"";
        std::u32string joined;
        for (const std::u32string &t : letters) {
            if (!t.empty()) joined += (joined.empty() ? U"" : U"\n") + t;
        }
        if (joined.empty()) running.erase(slot);
        else running[slot] = joined;
        return;
    }
    const bool endnote = kind == host::SubdocKind::kEndnote;
    notes.push_back({endnote, text});
    const int number = endnote ? ++endnotes_ : ++footnotes_;
    // After "Body" with a first footnote, marked holds "Body1" while text stays "Body".
    for (char c : std::to_string(number)) current_.marked.push_back(static_cast<unsigned char>(c));
}

void ExpectedDocument::OnDocumentEnd() {
    // A hard page at the very end still yields an empty paragraph that carries the break.
    if (!current_.text.empty() || pageBreak_) EndParagraph();
}

}  // namespace mwp1::test
