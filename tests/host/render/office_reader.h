// Reads an OpenDocument text file the way a test needs it: every paragraph of the body with its
// text and, resolved through the style hierarchy (automatic style, its parents, the default
// style), its paragraph properties and the character properties of each of its characters; the
// notes; and the headers and footers of the master page. Used on the files LibreOffice saves,
// so that a test checks what a real reader understood of ours. Lengths are in twips.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace mwp1::test {

struct CharLook {
    bool bold = false, italic = false, strike = false, outline = false, shadow = false;
    std::string underline;  // "", "single", "double", "words"
    int position = 0;       // 1 superscript, -1 subscript
    double sizePt = 0;
    std::string font;  // the face's family name
};

struct TabLook {
    std::string type = "left";  // left, center, right, char
    std::string alignChar;      // for char
    bool dotLeader = false;
    double position = 0;  // from the paragraph's left margin (the page's text area)
};

struct ParaLook {
    std::string align = "left";                 // left, right, center, justify
    double left = 0, right = 0, firstLine = 0;  // first line from the margin, like the document
    std::vector<TabLook> tabs;
    bool pageBreakBefore = false;
    std::string spacing;          // "", "exact", "at-least"
    double pitch = 0;             // twips
    std::u32string text;          // tabs as \t; notes left out
    std::vector<CharLook> chars;  // one per character of text
    std::string masterPage;       // named by its style, if any
};

struct NoteLook {
    std::string noteClass;  // footnote, endnote
    std::u32string text;    // its paragraphs joined by \n
};

struct OfficeDocument {
    std::string error;  // why it could not be read; empty when it was
    std::vector<ParaLook> paragraphs;
    std::vector<NoteLook> notes;
    // Of the master page "Standard": "header", "header-left", "footer", "footer-left" -> text.
    std::map<std::string, std::u32string> running;
    double pageWidth = 0, pageHeight = 0, marginLeft = 0, marginRight = 0, marginTop = 0,
           marginBottom = 0;
    std::string footnoteRule;   // the footnote separator's width, relative to the text ("25%")
    double headerSpacing = -1;  // between the header and the text; -1 without a header style
};

OfficeDocument ReadOdt(const std::string &path);

// The raw bytes of one entry of a zip file; empty when missing.
std::string ZipEntry(const std::string &path, const std::string &name, bool *found = nullptr);

std::string Utf8(const std::u32string &s);
std::u32string Utf32(const std::string &utf8);

// "1in", "2.54cm", "12pt", "-0.5in" in twips.
double Twips(const std::string &length);

}  // namespace mwp1::test
