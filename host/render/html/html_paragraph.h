// The paragraph builder: a paragraph's HTML as it is read, run after run, and the one <p> it
// becomes at its end, with its formatting as a style and its tabs laid out (tab_layout.h).
//
// A run is a face span (font class and size) around one element per attribute; a change of
// attributes reopens only the elements, a change of face or size the whole run. For the tab
// layout the paragraph keeps its characters too, with how each one's advance is estimated.
// A body paragraph's HTML moves to a spool of its own once it passes kHeldHtml while it has no
// tab, so that one long paragraph costs no more memory than many short ones: its characters go
// too, their estimated width kept (a tab after them needs it), and its <p> is written, with its
// formatting, at its end. (Text after a tab stays: the layout places it from what follows.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/convert/document_events.h"
#include "host/convert/meanings.h"
#include "host/render/formatted_sink.h"
#include "host/render/html/html_buffer.h"
#include "host/render/html/html_text.h"
#include "host/render/html/tab_layout.h"
#include "host/text/symbol_faces.h"

namespace mwp1::host::html {

constexpr uint32_t kDefaultHalfPoints = 24;    // the filter's height before any size code
constexpr uint32_t kSingleSpacingPitch = 240;  // twips: automatic single spacing

constexpr uint32_t Bit(uint32_t attribute) { return attribute < 32 ? 1u << attribute : 0; }

struct CharState {
    uint32_t attributes = 0;  // Bit(attribute number) for each attribute on
    uint32_t font = 0;
    uint32_t halfPoints = kDefaultHalfPoints;
    bool operator==(const CharState &o) const {
        return attributes == o.attributes && font == o.font && halfPoints == o.halfPoints;
    }
    bool operator!=(const CharState &o) const { return !(*this == o); }
};

// A font of the font table as runs show it: its class ("f2" ...), whether it is monospaced (for
// the width estimates) and the encoding of its bytes. A font outside the table has no class.
struct Face {
    std::string cls;
    bool monospace = false;
    FaceEncoding encoding = FaceEncoding::kMacRoman;
};

struct ParaState {
    uint32_t alignment = kAlignLeft;
    int32_t left = 0, right = 0, firstLine = 0;  // twips
    uint32_t spacingMode = kSpacingAtLeast;
    uint32_t pitch = kSingleSpacingPitch;  // twips
    std::vector<TabStop> tabs;             // sorted by position
};

// Writes what the paragraph spooled to the output, after everything given to it before.
using SpoolWriter = std::function<void(HtmlBuffer &out, Spool &spool)>;

class Paragraph {
public:
    // A paragraph held past kHeldHtml moves its start to its spool.
    static constexpr size_t kHeldHtml = 1 << 16;

    // Without a writer the paragraph holds everything itself (a note's).
    Paragraph() = default;
    explicit Paragraph(SpoolWriter writer) : writer_(std::move(writer)) {}

    bool empty() const { return ends_.empty() && !hasContent_; }

    // A run of characters in one state, its font being `face`.
    void Chars(const uint8_t *c, size_t n, const CharState &state, const Face &face);
    // Text that is not a document character but takes the place of one: a hard space (which
    // word underline leaves bare too) or a soft hyphen.
    void Entity(std::string_view html, const CharState &state, const Face &face, Advance advance);
    // Markup outside any run (a note marker, a picture).
    void Inline(std::string_view html);
    void Tab();

    // Writes the paragraph as one <p> in the formatting `p`, moved by a margin code's shift from
    // the page's margins (twips), and starts a new one. `textWidth`: twips between the page's
    // margins.
    void WriteTo(HtmlBuffer &out, const ParaState &p, int32_t textWidth, int32_t shiftLeft = 0,
                 int32_t shiftRight = 0);

private:
    // Where a segment ends in the paragraph's HTML and characters.
    struct End {
        size_t html;
        size_t bytes;
    };

    void Run(const uint8_t *c, size_t n, const CharState &state, const Face &face, Advance advance,
             const HtmlText *table);
    void Settle();
    void NoteAdvance(Advance advance, uint32_t halfPoints);
    void WriteTabbed(HtmlBuffer &out, const ParaState &p, double lineEnd);
    void Segments();
    void Reset();

    void Open(const CharState &state, const Face &face);
    void ChangeRun(const CharState &state, const Face &face);
    void OpenFace(const CharState &state, const Face &face);
    void CloseAttributes();
    void Close();

    // The texts of the bytes by face encoding, looked up once.
    const HtmlText *const texts_[3] = {HtmlTextTable(FaceEncoding::kMacRoman),
                                       HtmlTextTable(FaceEncoding::kSymbol),
                                       HtmlTextTable(FaceEncoding::kDingbats)};
    HtmlBuffer html_{4096};
    HtmlBuffer bytes_{1024};
    std::vector<AdvanceRun> runs_;
    std::vector<End> ends_;  // of every segment but the last: where its tab stands
    bool hasContent_ = false;
    CharState open_;  // the run open at the end of the HTML, if isOpen_
    bool isOpen_ = false;
    bool faceOpen_ = false;
    // Storage for writing a tabbed paragraph, reused from paragraph to paragraph.
    std::vector<LineSegment> segments_;
    std::vector<std::string_view> segmentHtml_;
    std::vector<Placed> placed_;
    SpoolWriter writer_;       // the body's: where a spooled start goes
    Spool spool_;              // the start of a long paragraph without a tab
    double spooledWidth_ = 0;  // the estimated width of the spooled characters
};

}  // namespace mwp1::host::html
