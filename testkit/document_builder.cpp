/*
 * Appends word-processor codes to one growing byte vector and, beside it, records the offset where
 * each code starts. Calls return the builder itself, so a document is written by chaining them in
 * reading order. The fixed-length codes go through one routine that puts the code byte on both
 * sides of the body; the length-framed ones work out their length first, write it, then the
 * contents, and end in a shared closing step. The free functions at the end take finished bytes
 * and wrap them in a file header or encrypt them under a password.
 */
#include "testkit/document_builder.h"

#include <cstring>
#include <string>

namespace mwp1::test {

DocumentBuilder &DocumentBuilder::Byte(uint8_t b) {
    Mark();
    bytes_.push_back(b);
    return *this;
}

// The whole run gets a single mark, whereas the same bytes sent one by one through Byte would each
// be recorded as a code.
DocumentBuilder &DocumentBuilder::Raw(const Bytes &bytes) {
    Mark();
    Append(bytes);
    return *this;
}

DocumentBuilder &DocumentBuilder::Text(std::string_view text) {
    for (char c : text) {
        Mark();  // every text byte is a code of its own
        bytes_.push_back(static_cast<uint8_t>(c));
    }
    return *this;
}

// Sets no mark, so payload bytes stay part of the code whose start the caller has already marked.
void DocumentBuilder::Append(const Bytes &bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

// Must run before the code's first byte is appended, since the current size is taken as its
// offset. The comparison keeps offsets strictly increasing: an empty Raw marks a place without
// moving on, and the next code then shares that mark.
void DocumentBuilder::Mark() {
    if (codeStarts_.empty() || codeStarts_.back() != bytes_.size()) {
        codeStarts_.push_back(bytes_.size());
    }
}

// Most significant byte first: 258 is written as 00 00 01 02.
void DocumentBuilder::Long(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
}

void DocumentBuilder::Word(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
}

// The body is neither checked nor escaped, so its size must be the one the code calls for.
// LineSpacing(3) gives C1 00 03 C1.
DocumentBuilder &DocumentBuilder::Code(uint8_t code, const Bytes &body) {
    Mark();
    bytes_.push_back(code);
    Append(body);
    bytes_.push_back(code);
    return *this;
}

namespace {
uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v); }
}  // namespace

DocumentBuilder &DocumentBuilder::Margins(uint16_t l, uint16_t r) {
    return Code(0xC0, {0, 0, 0, 0, Hi(l), Lo(l), Hi(r), Lo(r)});
}
DocumentBuilder &DocumentBuilder::LineSpacing(uint8_t h) { return Code(0xC1, {0, h}); }
DocumentBuilder &DocumentBuilder::FirstLineLeft(uint16_t p) { return Code(0xC2, {Hi(p), Lo(p)}); }
DocumentBuilder &DocumentBuilder::CentreParagraphOnce() { return Code(0xC3, {0, 0, 0, 0, 0}); }
DocumentBuilder &DocumentBuilder::FlushRightParagraphOnce() {
    return Code(0xC4, {0x0A, 0, 0, 0, 0});
}
DocumentBuilder &DocumentBuilder::Font(uint16_t n) { return Code(0xCB, {0, 0, Hi(n), Lo(n)}); }
DocumentBuilder &DocumentBuilder::Indent(uint16_t p) { return Code(0xCC, {0, 0, Hi(p), Lo(p)}); }
DocumentBuilder &DocumentBuilder::LineHeight(uint8_t p) { return Code(0xD5, {0, p}); }
DocumentBuilder &DocumentBuilder::AlignChar(uint8_t c) { return Code(0xD8, {0, c}); }
DocumentBuilder &DocumentBuilder::UnderlineStyle(uint8_t s) { return Code(0xDA, {0, s}); }
DocumentBuilder &DocumentBuilder::IndentBoth(uint16_t p) { return Code(0xE0, {Hi(p), Lo(p)}); }
DocumentBuilder &DocumentBuilder::Char(uint8_t c) { return Code(0xE1, {c}); }
DocumentBuilder &DocumentBuilder::CharSize(uint8_t p) { return Code(0xF4, {0, p}); }
DocumentBuilder &DocumentBuilder::Alignment(uint8_t a) { return Code(0xFB, {0, a}); }

// Every code framed by a 32-bit length L ends as real files end it: L again, then the code byte.
void DocumentBuilder::CloseLengthFrame(uint8_t code, uint32_t length) {
    Long(length);
    bytes_.push_back(code);
}

DocumentBuilder &DocumentBuilder::LengthCode(uint8_t code, const Bytes &contents) {
    Mark();
    // The length counts the contents alone, not the 10 bytes of framing: 3 bytes of contents give
    // a length of 3 and a code of 13 bytes.
    const auto length = static_cast<uint32_t>(contents.size());
    bytes_.push_back(code);
    Long(length);
    Append(contents);
    CloseLengthFrame(code, length);
    return *this;
}

DocumentBuilder &DocumentBuilder::Picture(uint16_t widthPoints, uint16_t heightPoints,
                                          const Bytes &pict, uint8_t first, uint8_t second,
                                          int dataLength) {
    Bytes body{first};
    if (first != 0) body.push_back(second);
    // A negative dataLength means the data's own size. A given one changes only this field; the
    // outer length still follows the bytes really written, so the two can be made to disagree.
    const uint16_t size =
        dataLength >= 0 ? static_cast<uint16_t>(dataLength) : static_cast<uint16_t>(pict.size());
    for (uint16_t v : {widthPoints, heightPoints, uint16_t{0}, uint16_t{0}, uint16_t{0}, size}) {
        body.push_back(static_cast<uint8_t>(v >> 8));
        body.push_back(static_cast<uint8_t>(v));
    }
    body.insert(body.end(), pict.begin(), pict.end());
    return LengthCode(0xF5, body);
}

DocumentBuilder &DocumentBuilder::TabSet(const std::vector<TabStop> &stops,
                                         const std::vector<TabStop> &old) {
    Mark();
    // Three bytes a stop, plus one end marker for each list, even an empty one. Four new stops and
    // no old ones give 0 + 1 + 12 + 1 = 14.
    const auto length = static_cast<uint32_t>(3 * old.size() + 1 + 3 * stops.size() + 1);
    bytes_.push_back(0xC9);
    Long(length);
    // The old list has to come first, because the reader drops the first list and keeps the
    // second.
    for (const std::vector<TabStop> *list : {&old, &stops}) {
        for (const TabStop &stop : *list) {
            bytes_.push_back(stop.type);
            Word(stop.points);
        }
        bytes_.push_back(0xFF);
    }
    CloseLengthFrame(0xC9, length);
    return *this;
}

DocumentBuilder &DocumentBuilder::ColumnDefinition(uint8_t columns) {
    Bytes body(194, 0);
    body[97] = columns;  // count byte at offset 98 of the code
    // Each column has a 4-byte slot, of which the first two bytes are filled: 72, 288, 504 and so
    // on. The limit of 24 keeps the writes inside the body, the last ending at index 191 of 194;
    // the count byte still holds the number as given.
    for (uint8_t k = 0; k < columns && k < 24; ++k) {
        const uint16_t edge = static_cast<uint16_t>(72 + 216 * k);
        body[98 + 4 * k] = Hi(edge);
        body[99 + 4 * k] = Lo(edge);
    }
    return Code(0xF3, body);
}

DocumentBuilder &DocumentBuilder::Header(const Bytes &text, uint8_t type) {
    Mark();
    // 19 is the type byte, 14 zeros and two 2-byte margins.
    const auto length = static_cast<uint32_t>(19 + text.size());
    bytes_.push_back(0xD1);
    Long(length);
    bytes_.push_back(type);
    bytes_.insert(bytes_.end(), 14, 0);
    Word(72);  // margins, points
    Word(72);
    Append(text);
    CloseLengthFrame(0xD1, length);
    return *this;
}

DocumentBuilder &DocumentBuilder::Footnote(const Bytes &text, uint16_t shortItems,
                                           uint16_t longItems) {
    // Incremented before use, so numbering starts at 1. Calling Note directly leaves both counters
    // alone.
    return Note(text, 0, ++footnotes_, shortItems, longItems);
}

DocumentBuilder &DocumentBuilder::Endnote(const Bytes &text) {
    // Two short items: the text 27 bytes into the body, where libwpd takes an endnote's to start.
    return Note(text, kEndnoteFlag, ++endnotes_, 2, 0);
}

DocumentBuilder &DocumentBuilder::Note(const Bytes &text, uint8_t flags, uint16_t number,
                                       uint16_t shortItems, uint16_t longItems) {
    Mark();
    // 23 is flags 1, number 2, zeros 8, margins 4, zeros 4 and the two counts 2 each. With three
    // short items the text starts at 23 + 6 = 29.
    const auto length = static_cast<uint32_t>(23 + 2 * uint32_t{shortItems} +
                                              4 * uint32_t{longItems} + text.size());
    bytes_.push_back(0xE2);
    Long(length);
    bytes_.push_back(flags);
    Word(number);
    bytes_.insert(bytes_.end(), 8, 0);
    Word(72);
    Word(72);
    bytes_.insert(bytes_.end(), 4, 0);
    Word(shortItems);
    bytes_.insert(bytes_.end(), 2 * size_t{shortItems}, 0x11);
    Word(longItems);
    bytes_.insert(bytes_.end(), 4 * size_t{longItems}, 0x22);
    Append(text);
    CloseLengthFrame(0xE2, length);
    return *this;
}

Bytes WithMacBinaryHeader(const Bytes &dataFork, std::string_view name, const Bytes &resourceFork,
                          std::string_view type, std::string_view creator) {
    // Rounds up to a multiple of 128: 300 bytes become 384, while 0 and 128 stay as they are.
    const size_t paddedFork = (dataFork.size() + 127) / 128 * 128;
    Bytes out;
    out.reserve(128 + paddedFork + resourceFork.size());
    out.resize(128, 0);
    // At most 63 bytes of name fit between the length byte and the type at offset 65.
    const size_t n = name.size() < 63 ? name.size() : 63;
    out[1] = static_cast<uint8_t>(n);
    std::memcpy(out.data() + 2, name.data(), n);
    std::memcpy(out.data() + 65, type.data(), type.size() < 4 ? type.size() : 4);
    std::memcpy(out.data() + 69, creator.data(), creator.size() < 4 ? creator.size() : 4);
    const auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    // The unpadded size is stored, so that a reader can tell the data from the zeros filling its
    // last block.
    put32(83, static_cast<uint32_t>(dataFork.size()));
    put32(87, static_cast<uint32_t>(resourceFork.size()));
    out.insert(out.end(), dataFork.begin(), dataFork.end());
    out.resize(128 + paddedFork, 0);
    out.insert(out.end(), resourceFork.begin(), resourceFork.end());
    return out;
}

Bytes Locked(const Bytes &document, std::string_view password, int checkValue) {
    std::string upper(password);
    for (char &c : upper) {
        // Only ASCII letters change; accented Mac Roman bytes pass through as given.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    uint16_t check = 0;
    for (char c : upper) {
        // Rotates the 16-bit value right by one, then XORs the character into the high byte; the
        // cast drops what the left shift pushes above bit 15. For "AB": 0x4100 after A, then
        // 0x2080 ^ 0x4200 = 0x6280.
        check = static_cast<uint16_t>((check >> 1 | check << 15) ^ static_cast<uint8_t>(c) << 8);
    }
    // Only the stored value is replaced. The key comes from the password itself, so the document
    // is still encrypted correctly.
    if (checkValue >= 0) check = static_cast<uint16_t>(checkValue);
    Bytes out = {
        0xFE, 0xFF, 0x61, 0x61, static_cast<uint8_t>(check >> 8), static_cast<uint8_t>(check)};
    // The password must not be empty unless the document is, as n is the divisor below.
    const size_t n = upper.size();
    for (size_t i = 0; i < document.size(); ++i) {
        // Here i counts from the document's first byte, not from the 6-byte head. For "AB" the
        // first keys are 0x41 ^ 3 = 0x42 and 0x42 ^ 4 = 0x46.
        const auto key =
            static_cast<uint8_t>(static_cast<uint8_t>(upper[i % n]) ^ ((n + 1 + i) & 0xFF));
        out.push_back(static_cast<uint8_t>(document[i] ^ key));
    }
    return out;
}

}  // namespace mwp1::test
