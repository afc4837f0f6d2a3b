// The host's own walk of the byte-code stream, code by code in the order the filter reads them,
// for what the filter does not pass on: what each sub-document is (the bytes of its code), the
// headers and footers it skips for holding no text, the page margins set before the first text
// and the margin codes after it, the alignment character of aligned tab stops, and where the
// data ends inside a code or where the filter abandons one.
//
// It follows the filter's reading: the MacBinary header and its data fork bound the data as the
// filter bounds it; every function code has the frame of format/code_lengths.h, the filter's own table; a header, footer
// or footnote is entered where the filter enters one, and its text is counted code by code
// against the declared length, as the filter counts it (exact equality ends it; a count that
// passes the length leaves the filter inside it to the end of the data); a sub-document's code
// inside a sub-document is passed over by its length. The file is read through a window of
// 64 KB; the walk in step with the conversation only goes forward, so memory stays constant and
// time linear whatever the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/convert/document_events.h"

namespace mwp1::host {

class HostFileObject;

// What the code of one sub-document holds (offsets from its code byte).
struct SubdocFacts {
    uint32_t codeOffset = 0;
    uint32_t textStart = 0;  // where its text starts, as the filter reports it
    uint8_t code = 0;        // 0xD1 header or footer, 0xE2 footnote or endnote
    uint8_t typeByte = 0;    // offset 5: 0xD1 kind and pages; 0xE2 flags (0x02: endnote)
    uint16_t number = 0;     // 0xE2, offset 6: the note's number
};

// What a picture's code holds (host/convert/document_events.h: PictureInfo, without its number).
struct PictureFacts {
    uint32_t codeOffset = 0;
    uint32_t codeLength = 0;
    uint16_t widthPoints = 0;
    uint16_t heightPoints = 0;
    uint32_t dataOffset = 0;
    uint16_t dataLength = 0;
};

class CodeWalk {
public:
    explicit CodeWalk(HostFileObject &file);
    ~CodeWalk();
    CodeWalk(const CodeWalk &) = delete;
    CodeWalk &operator=(const CodeWalk &) = delete;

    // The margins the main text's margin codes (0xC0 left and right, 0xCE top, 0xD0 bottom; the
    // last of each) set before its first character or tab; one inch each where none does. Walks
    // from the start on its own; the walk in step is not moved.
    PageMargins MarginsBeforeText();

    // Walks on to the sub-document whose text starts at `textStart` and tells what its code
    // holds; nothing when the walk passes that position without entering one there. Calls must
    // come in order of position, as the filter reports sub-documents.
    std::optional<SubdocFacts> SubdocAt(uint32_t textStart);

    // Walks on to the end of the data and tells the first damage met: where the filter
    // abandoned (when `filterAbandoned`), else where the data ends inside a code, a length or a
    // sub-document, or a sub-document's text passes its length, or the file is shorter than its
    // MacBinary header says. Nothing for a whole document.
    std::optional<Damage> Finish(bool filterAbandoned);

    // Walks on past the next paragraph break or tab set, which the filter has just reported,
    // and tells the left and right margins (twips) that the main text's margin codes have set
    // by then: those before the first text at first (as MarginsBeforeText found them), then
    // each later 0xC0's.
    enum class Anchor { kParagraphBreak, kTabSet };
    std::pair<int32_t, int32_t> MarginsAfterNext(Anchor anchor);

    // The alignment character of aligned tab stops that the main text's codes (0xD8) have set
    // by where the walk in step stands; the full stop where none has. The filter keeps it
    // without a word and tells it only with its next report of the tab stops.
    uint8_t AlignCharInForce() const { return alignChar_; }

    // The headers and footers too short to hold text (length 19 or less) that the walk in step
    // has passed since the last call, in order. The filter skips them without a word, yet each
    // replaces the header or footer of its kind, or with no pages discontinues it.
    std::vector<SubdocFacts> TakeTextless();

    // The pictures (code 0xF5) that the walk in step has passed since the last call, in order.
    // A picture whose data passes its code's length is damage, not a picture.
    std::vector<PictureFacts> TakePictures();
    // Walks on to the next font code (0xCB), which the filter has just reported, and tells the
    // document's whole 16-bit number (offsets 3 and 4): the filter passes on its low byte alone.
    // Nothing, and the walk not moved, when it meets none before the next paragraph break.
    std::optional<uint16_t> NextFontNumber();

    // Walks on to the next code that reports an alignment (0xC3 whose first byte is 0, 0xC4
    // whose first byte is 0x0A, 0xFB), which the filter has just reported, and tells its code
    // byte. Nothing, and the walk not moved, when it meets none before the next paragraph break.
    std::optional<uint8_t> NextAlignmentCode();

    // Walks on to the code that made the indent report the filter has just sent, and tells its
    // code byte: 0xC2, 0xCC or 0xE0, which always report, or with `marginsReport` also 0xC0 (a
    // margin code reports the indents it clears only when they were not all 0). Looks no further
    // than the next paragraph break, tab set or sub-document, and moves the walk only when it
    // finds one.
    std::optional<uint8_t> NextIndentCode(bool marginsReport);

    // The type bytes of the new list of the tab set the walk passed last (up to 40, as the filter
    // keeps them), in order: the filter's translation of byte 5 loses what the host reads here.
    const std::vector<uint8_t> &LastTabTypes() const { return tabTypes_; }

    // A footnote or endnote inside a header or footer, which the filter passes over by its length.
    struct NestedNote {
        SubdocFacts facts;     // its code, flags byte and number
        uint64_t textEnd = 0;  // where its text ends (its closing bytes begin)
    };
    // Walks on to the end of the sub-document the filter has just left, and tells the notes it
    // held, in order (the first 256).
    std::vector<NestedNote> NotesInSubdoc();
    // The text of such a note as the host reads it for itself, piece by piece in order: a byte
    // of text (Mac Roman; the character code's too), a tab, a hard space or a paragraph break.
    // Every other code is passed over by its frame.
    enum class Piece { kChar, kTab, kHardSpace, kBreak };
    template <typename OnPiece>
    void ReadNestedText(const NestedNote &note, OnPiece &&onPiece);

private:
    struct Cursor {
        uint64_t pos = 0;
        bool inSubdoc = false;
        uint32_t subdocLength = 0;
        uint32_t subdocConsumed = 0;
        uint32_t subdocCode = 0;    // offset of the code that opened it
        bool subdocPassed = false;  // its count passed its length: the filter reads on inside
        bool records = false;  // the walk in step: keeps the textless headers, nested notes, pictures
    };
    // kReport: a font or alignment code that the filter reports (reportedCode_).
    enum class Met {
        kText, kCode, kBreak, kTabSet, kMargins, kAlignChar, kSubdoc, kEnd, kAbandon, kReport
    };

    Met Step(Cursor &c);
    // Moves `c` over the run of one-byte bytes and whole fixed-length and length codes of the
    // main text that starts at its position, within the window, starting before `limit`, as
    // Steps one at a time would (a margin code, an alignment character, a tab set, a
    // sub-document, a scanned code and, with `stopAtBreaks`, a paragraph break end the run).
    void SkipRun(Cursor &c, uint64_t limit, bool stopAtBreaks = false);
    Met StepInStep();  // one step of the walk in step, keeping the margins and character in force
    void KeepInForce(Met met, const Cursor &c, std::pair<int32_t, int32_t> *margins,
                     uint8_t *alignChar);
    // A search on a copy of the walk in step: what it moves, kept when it finds what it looks
    // for, and what the walk in step had found, given back when it does not.
    struct Trial {
        Cursor cursor;
        std::pair<int32_t, int32_t> inForce;
        uint8_t alignChar;
        std::optional<Damage> silent, abandon;
        SubdocFacts last;
        bool lastComplete;
        size_t textless, nested, pictures;
    };
    Trial BeginTrial() const;
    void Keep(const Trial &t);
    void Forget(const Trial &t);
    Met StepFunctionCode(Cursor &c, uint8_t code, uint32_t *steps);
    Met StepFixed(Cursor &c, uint8_t code, uint32_t *steps);
    Met FixedPastEnd(Cursor &c, uint8_t code);
    Met StepLengthCode(Cursor &c, uint8_t code, uint32_t *steps);
    Met StepTabSet(Cursor &c, uint32_t *steps);
    Met StepScanned(Cursor &c, uint8_t code, uint32_t *steps);
    Met EnterHeaderOrFooter(Cursor &c, uint64_t at);
    Met EnterFootnote(Cursor &c, uint64_t at);
    Met PassOverNested(Cursor &c, uint64_t at, uint32_t *steps);
    void ReadPicture(uint64_t at, uint32_t length);
    bool IsReported(uint8_t code, uint64_t at);
    uint64_t NextInNestedText(uint64_t at, uint64_t end);
    void RecordNested(uint64_t at, uint32_t length);
    std::optional<uint64_t> WalkToReport(bool font);
    void Account(Cursor &c, uint32_t steps);
    void LeaveSubdoc(Cursor &c);

    bool StartsWithMacBinaryHeader();
    void BoundByMacBinaryHeader();

    bool Byte(uint64_t offset, uint8_t *out);
    uint32_t Be32(uint64_t offset);  // bytes past the end read as 0xFF, as the filter's do
    uint16_t Be16(uint64_t offset);
    std::string SubdocName(uint64_t at);

    void Silent(uint64_t offset, std::string reason);
    Met Abandon(uint64_t offset, std::string reason);

    HostFileObject &file_;
    uint64_t fileSize_ = 0;  // read once: a file object's size is a call each time
    uint64_t start_ = 0;     // first byte of the byte-code stream
    uint64_t end_ = 0;       // end of the data, as the filter bounds it (never past the file)
    std::optional<Damage> shortFile_;  // the MacBinary header promises more than the file holds
    std::optional<Damage> silent_;     // first damage the filter reads through
    std::optional<Damage> abandon_;    // where the filter abandons
    Cursor step_;                      // the walk in step with the conversation
    bool stepDone_ = false;
    std::pair<int32_t, int32_t> inForce_{1440, 1440};  // left and right, twips
    uint8_t alignChar_ = '.';                          // the main text's, by the walk in step
    std::vector<SubdocFacts> textless_;                // passed, not yet taken
    std::vector<PictureFacts> pictures_;               // passed, not yet taken
    SubdocFacts last_;                                 // the sub-document Step entered last
    bool lastComplete_ = true;                         // its code's head lies inside the data
    std::vector<uint8_t> tabTypes_;                    // of the last tab set passed
    std::vector<NestedNote> nested_;                   // notes passed inside a sub-document
    uint8_t reportedCode_ = 0;                         // the font or alignment code Step met last
    uint64_t reportedAt_ = 0;                          // and where

    std::vector<uint8_t> window_;
    uint64_t windowStart_ = 0;
    size_t windowLength_ = 0;
};

template <typename OnPiece>
void CodeWalk::ReadNestedText(const NestedNote &note, OnPiece &&onPiece) {
    for (uint64_t p = note.facts.textStart; p < note.textEnd;) {
        uint8_t b = 0;
        if (!Byte(p, &b)) return;
        const uint64_t next = NextInNestedText(p, note.textEnd);
        if (b >= 0x20 && b <= 0x7F) {
            onPiece(Piece::kChar, b);
        } else if (b == 0x09) {
            onPiece(Piece::kTab, b);
        } else if (b == 0x0A) {
            onPiece(Piece::kBreak, b);
        } else if (b == 0x0D) {
            onPiece(Piece::kChar, ' ');  // a soft return: a space where a line ended
        } else if (b == 0xA0) {
            onPiece(Piece::kHardSpace, b);
        } else if (b == 0xE1 && next == p + 3) {
            uint8_t c = 0;
            if (Byte(p + 1, &c) && c != 0) onPiece(Piece::kChar, c);
        }
        p = next;
    }
}

}  // namespace mwp1::host
