// A small writer of Mac WordPerfect 1.0 byte streams, for tests, samples, fuzz seeds and
// benchmarks: each call appends one code, framed as the format frames it.
//
// Leaves out: anything the reader does not interpret is written as zeros (margins, the old tab
// list, column geometry), unless a call takes it as an argument.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace mwp1::test {

using Bytes = std::vector<uint8_t>;

struct TabStop {
    uint8_t type;  // the document's type byte: 0 left, 1 centre, 2 right, 3 decimal, +4 dot leader
    uint16_t points;  // position
};

class DocumentBuilder {
public:
    // Raw material.
    DocumentBuilder &Byte(uint8_t b);
    DocumentBuilder &Raw(const Bytes &bytes);
    DocumentBuilder &Text(std::string_view text);  // bytes as given (Mac Roman)

    // Single-byte codes.
    DocumentBuilder &Paragraph() { return Byte(0x0A); }
    DocumentBuilder &Tab() { return Byte(0x09); }
    DocumentBuilder &HardPage() { return Byte(0x0C); }
    DocumentBuilder &HardSpace() { return Byte(0xA0); }

    // A fixed-length function code: code byte, body, closing byte equal to the code byte.
    DocumentBuilder &Code(uint8_t code, const Bytes &body);
    DocumentBuilder &Margins(uint16_t leftPoints, uint16_t rightPoints);  // 0xC0
    DocumentBuilder &LineSpacing(uint8_t halfLines);                      // 0xC1
    DocumentBuilder &FirstLineLeft(uint16_t points);                      // 0xC2
    DocumentBuilder &CentreParagraphOnce();                               // 0xC3
    DocumentBuilder &FlushRightParagraphOnce();                           // 0xC4
    DocumentBuilder &Font(uint16_t number);          // 0xCB: the 16-bit number at offsets 3 and 4
    DocumentBuilder &Indent(uint16_t points);        // 0xCC
    DocumentBuilder &LineHeight(uint8_t points);     // 0xD5
    DocumentBuilder &AlignChar(uint8_t c);           // 0xD8
    DocumentBuilder &UnderlineStyle(uint8_t style);  // 0xDA
    DocumentBuilder &IndentBoth(uint16_t points);    // 0xE0
    DocumentBuilder &Char(uint8_t c);                // 0xE1
    DocumentBuilder &CharSize(uint8_t points);       // 0xF4
    DocumentBuilder &Alignment(uint8_t documentValue);  // 0xFB

    // Codes framed by a 32-bit length L: code byte, L, L bytes, L again, code byte.
    DocumentBuilder &LengthCode(uint8_t code, const Bytes &contents);  // 0xDF 0xF5 0xFA 0xFE
    DocumentBuilder &TabSet(const std::vector<TabStop> &stops,
                            const std::vector<TabStop> &old = {});
    DocumentBuilder &ColumnDefinition(uint8_t columns);  // 0xF3
    // 0xF5, a picture: a first byte (when not 0, a second one follows, `second`), the width and
    // height in points, 6 bytes of zeros, the data's 16-bit size (`dataLength` when given, else
    // the data's own) and the data: a PICT without its 512-byte file header.
    DocumentBuilder &Picture(uint16_t widthPoints, uint16_t heightPoints, const Bytes &pict,
                             uint8_t first = 0, uint8_t second = 0, int dataLength = -1);
    // 0xD1. The type byte: low two bits header A, header B, footer A, footer B; bits 2 to 4
    // the pages (1 every page, 2 odd, 4 even; none: discontinued).
    DocumentBuilder &Header(const Bytes &text, uint8_t type = kHeaderAEveryPage);
    // 0xE2: 23 bytes, then `shortItems` 2-byte and `longItems` 4-byte items, each list after its
    // count, then the text. libwpd takes a footnote's text to start 29 bytes into the body (27 for
    // an endnote): three short items and no long ones put it there for both readers. Numbered as
    // the word processor numbers them: footnotes and endnotes each in order.
    DocumentBuilder &Footnote(const Bytes &text, uint16_t shortItems = 0, uint16_t longItems = 0);
    DocumentBuilder &Endnote(const Bytes &text);
    // 0xE2 with its flags byte (0x02: endnote) and number as given.
    DocumentBuilder &Note(const Bytes &text, uint8_t flags, uint16_t number,
                          uint16_t shortItems = 0, uint16_t longItems = 0);

    static constexpr uint8_t kHeaderAEveryPage = 0x04;
    static constexpr uint8_t kFooterAEveryPage = 0x06;
    static constexpr uint8_t kEndnoteFlag = 0x02;

    const Bytes &bytes() const { return bytes_; }
    Bytes Build() const { return bytes_; }
    size_t size() const { return bytes_.size(); }
    // Where each code that a call wrote begins, in order (every text byte is one; Raw bytes
    // count as one code): with size(), the places between codes, where a cut leaves a whole
    // document.
    const std::vector<size_t> &codeStarts() const { return codeStarts_; }

private:
    void CloseLengthFrame(uint8_t code, uint32_t length);
    void Long(uint32_t v);
    void Word(uint16_t v);
    void Append(const Bytes &bytes);
    void Mark();
    Bytes bytes_;
    std::vector<size_t> codeStarts_;
    uint16_t footnotes_ = 0;
    uint16_t endnotes_ = 0;
};

// A 128-byte MacBinary header (type and creator at offsets 65 and 69, data fork length at 83)
// in front of `dataFork`, padded to 128 bytes, and an optional resource fork after it.
Bytes WithMacBinaryHeader(const Bytes &dataFork, std::string_view name = "Document",
                          const Bytes &resourceFork = {}, std::string_view type = "WPD1",
                          std::string_view creator = "MWP1");

// `document` as the word processor saves it under `password`: FE FF 61 61, the password's
// 16-bit check value (big-endian), then every byte of the document XORed with the key byte
// password[i mod n] ^ ((n + 1 + i) mod 256), the password taken in upper case. `checkValue`
// replaces the right check value when given (a damaged lock).
Bytes Locked(const Bytes &document, std::string_view password, int checkValue = -1);

}  // namespace mwp1::test
