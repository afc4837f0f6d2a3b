// ParseState: the whole reading state of one document, flat and without pointers.
//
// A checkpoint is a byte copy of this record (VwGetData / VwSetData), and a header, footer or
// footnote keeps a whole copy of it aside while it is read. So: offsets and counts, never
// addresses; fixed-width fields; explicit padding, so the layout is the same on every target.
// The checkpoint position leads, since VwStreamTell and VwStreamSeek address it; the rest is
// grouped by what it describes, and a new field goes at the end, so that the offsets checked
// below, and a block a host keeps, do not move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace mwp1 {

constexpr int kMaxTabStops = 40;

struct ParseState {
    // Checkpoint
    uint32_t resumePosition;  // next byte at the last checkpoint (VwStreamTell / VwStreamSeek)

    // Paragraph format
    int32_t leftIndent;       // twips, for the current paragraph
    int32_t rightIndent;      // twips
    int32_t firstLineIndent;  // twips
    uint8_t lineSpacingMode;  // 2: automatic line height, 3: fixed by the document
    uint8_t padding0[3];
    int32_t lineHeight;         // twips
    uint8_t lineSpacingHalves;  // line spacing in half lines (2 is single)
    uint8_t padding1;

    // Tab stops, in document order
    uint16_t tabCount;                    // valid entries below; at most kMaxTabStops where used
    uint16_t tabPositions[kMaxTabStops];  // twips
    uint8_t tabTypes[kMaxTabStops];       // the document's type bytes

    // Headers, footers and footnotes
    uint32_t subdocLength;    // declared length of the sub-document being read
    uint32_t subdocConsumed;  // bytes of it passed so far

    uint8_t columnsOn;           // 1 while the text is set in columns
    uint8_t subdocKind;          // 0 in the main text, else the code byte that opened it
    uint8_t alignChar;           // alignment character of aligned tab stops
    uint8_t paragraphAlignment;  // 1 to 4, as OutFormat sub-code 12 carries it
    uint8_t underlineStyle;      // 0 to 3; only the two low bits count where it is used
    uint8_t temporaryAlignment;  // 1 while a one-paragraph alignment is in force

    // Character format
    uint16_t fontNumber;    // the document's font number
    uint16_t charHeight;    // half points
    uint8_t attributeBits;  // one bit per character attribute
    uint8_t padding2;

    // Where the document's data ends (a MacBinary data fork), 0 when the file's end is the data's
    // end. Travels with checkpoints so that a resumed read keeps the bound.
    uint32_t dataEnd;
};

static_assert(std::is_trivially_copyable_v<ParseState>);
static_assert(std::is_standard_layout_v<ParseState>);
static_assert(offsetof(ParseState, resumePosition) == 0, "the position leads the block");
static_assert(offsetof(ParseState, tabPositions) == 28);
static_assert(offsetof(ParseState, subdocLength) == 148);
static_assert(offsetof(ParseState, dataEnd) == 168);
static_assert(sizeof(ParseState) == 172, "one layout on every target");

// The values a document starts with; the fields the open does not set keep theirs.
void SetOpenDefaults(ParseState &state);

// Brings every field that selects something (alignment, spacing mode, underline style, tab
// count, flags) into its domain, so that a block handed in by the host cannot make the reader
// send values outside those it documents.
void NormalizeParseState(ParseState &state);

}  // namespace mwp1
