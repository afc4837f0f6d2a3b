// The host side of the conversation for one document:
//   VwAllocProc, VwSetUser, VwLocalUp, VwSetSoRtn x 15, VwStreamOpen, VwStreamSection,
//   VwStreamRead until -1, VwLocalDown, VwFreeProc.
// With stop-at-breaks every paragraph break in the main text is answered "stop"; the host then
// takes a checkpoint (VwStreamTell + VwGetData), releases the instance, and goes on in a fresh
// one (VwLocalUp, routines, VwSetData + VwStreamSeek, no open): the output must not change.
#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

#include "host/convert/dispatcher.h"
#include "host/convert/code_walk.h"
#include "host/convert/filter_library.h"
#include "host/source/host_file.h"
#include "host/convert/meanings.h"
#include "host/source/watched_file.h"
#include "mwp1/hostutil.h"

namespace mwp1::host {
namespace {

// The second user word: a constant the routines check, so that a call with words the host did
// not set is noticed rather than followed.
constexpr VwUser kUserWord2 = 0x6D777031;  // "mwp1"

// The code that sets the alignment of the paragraphs from its own on (0xC3 and 0xC4 align one).
constexpr uint8_t kParagraphAlignmentCode = 0xFB;
// The indent codes: after text on the line each moves the text to the next tab stop.
constexpr uint8_t kIndentCode = 0xCC;
constexpr uint8_t kIndentBothCode = 0xE0;

// The formatting the sink has been told, so that repeats are dropped and a sub-document's
// changes can be undone at its end.
struct Reported {
    std::optional<uint32_t> alignment;
    std::optional<std::tuple<int32_t, int32_t, int32_t>> indents;
    std::optional<std::pair<uint32_t, uint32_t>> spacing;
    std::optional<std::vector<TabStop>> tabs;
    std::vector<uint32_t> attributes;  // those on, in the order they came on
    std::optional<uint32_t> font;
    std::optional<uint32_t> height;
};

class Conversation {
public:
    Conversation(const FilterLibrary &filter, HostFileObject &file, DocumentSink &sink,
                 const ConvertOptions &options)
        : filter_(filter), file_(file), sink_(sink), options_(options),
          formatting_(sink.LaysOutFormatting()), walk_(file),
          watched_(file.hostFile(), file.size(), options.progress) {}

    ConvertResult Run();

private:
    // ---- The output routines (user word 1 is the Conversation) ----
    static Conversation *Self(VwUser user1, VwUser user2) {
        return user2 == kUserWord2 ? reinterpret_cast<Conversation *>(user1) : nullptr;
    }
    static void MWP1_CDECL Char(uint32_t c, VwUser u1, VwUser u2);
    static void MWP1_CDECL GatherChar(uint32_t c, VwUser u1, VwUser u2);
    static void MWP1_CDECL Special(uint32_t code, VwUser u1, VwUser u2);
    static void MWP1_CDECL CharHeight(uint32_t h, VwUser u1, VwUser u2);
    static void MWP1_CDECL TabStopRoutine(const TabStopInfo *s, VwUser u1, VwUser u2);
    static int16_t MWP1_CDECL Break(uint32_t type, uint32_t zero, VwUser u1, VwUser u2);
    static void MWP1_CDECL SectionInfo(uint32_t a, uint32_t b, uint32_t c, VwUser u1, VwUser u2);
    static void MWP1_CDECL Abort(uint32_t code, VwUser u1, VwUser u2);
    static void MWP1_CDECL Font(uint32_t n, VwUser u1, VwUser u2);
    static void MWP1_CDECL LineSpacing(uint32_t mode, uint32_t pitch, uint32_t a, uint32_t b,
                                       VwUser u1, VwUser u2);
    static void MWP1_CDECL FontListBegin(VwUser u1, VwUser u2);
    static void MWP1_CDECL FontListEntry(uint32_t n, uint32_t family, const char *name, VwUser u1,
                                         VwUser u2);
    static void MWP1_CDECL FontListEnd(VwUser u1, VwUser u2);
    static void MWP1_CDECL SubdocBegin(uint32_t tag, uint32_t position, uint32_t zero, VwUser u1,
                                       VwUser u2);
    static void MWP1_CDECL SubdocEnd(uint32_t tag, int32_t minusOne, VwUser u1, VwUser u2);
    static void MWP1_CDECL Format(uint32_t sub, int32_t a, int32_t b, int32_t c, VwUser u1,
                                  VwUser u2);

    // The sink, after the characters gathered so far: every event but a character goes through
    // here, so the sink sees the events in the order the filter reported them.
    DocumentSink &Sink() {
        if (pendingCount_ != 0) FlushChars();
        return sink_;
    }
    __attribute__((noinline)) void FlushChars() {
        sink_.OnChars(pending_, pendingCount_);
        pendingCount_ = 0;
    }

    // The record of a call is made only when something observes the calls.
    bool Observing() const { return options_.observer != nullptr; }
    void Observe(const RawCall &call) { options_.observer->OnCall(call); }
    void Observe(int selector, std::initializer_list<uint32_t> args) {
        if (Observing()) Observe(Call(selector, args));
    }
    static RawCall Call(int selector, std::initializer_list<uint32_t> args) {
        RawCall call;
        call.selector = selector;
        call.name = RoutineName(selector);
        for (uint32_t a : args) call.args[call.argCount++] = a;
        return call;
    }

    // ---- Events, with repeats folded away ----
    void SetAlignment(uint32_t v);
    void SetIndents(int32_t l, int32_t r, int32_t f);
    void SetSpacing(uint32_t mode, uint32_t pitch);
    void SetTabs(const std::vector<TabStop> &tabs);
    void SetAttribute(uint32_t attr, bool on);
    void SetFont(uint32_t n);
    void SetHeight(uint32_t h);
    void RestoreTo(const Reported &saved);
    SubdocInfo DescribeSubdoc(uint32_t position);
    static void DescribeHeaderOrFooter(uint8_t type, SubdocInfo &info);
    void ReportTextless();
    void ReportPictures();
    void ShowNestedNotes();
    void ReadTypeByte(size_t index, TabStop &stop) const;
    SubdocInfo DescribeNote(const SubdocFacts &facts, SubdocInfo info);
    void FollowMargins(CodeWalk::Anchor anchor);
    void AfterParagraph();
    std::vector<TabStop> LaidFromMargin(std::vector<TabStop> tabs) const;
    bool IsIndentAfterText(int32_t l, int32_t r, int32_t f);
    void SettleIndentsAfterBreak();
    uint32_t DocumentFontNumber(uint32_t reported);
    bool IsOneParagraphAlignmentAfterText();
    void TextOnLine() {
        replaying_ = false;
        lineHasText_ = true;
        breakPending_ = false;
    }

    // ---- The conversation ----
    bool BindInstance(std::string *why);
    void ReleaseInstance();

    const FilterLibrary &filter_;
    HostFileObject &file_;
    DocumentSink &sink_;
    const ConvertOptions &options_;
    const bool formatting_;  // the sink lays out formatting (DocumentSink::LaysOutFormatting)

    FilterProc *instance_ = nullptr;
    BufferedInput *input_ = nullptr;

    bool fontTableSent_ = false;
    std::vector<FontEntry> fonts_;
    bool collectingTabs_ = false;
    std::vector<TabStop> pendingTabs_;
    Reported reported_;
    std::optional<Reported> beforeSubdoc_;
    int subdocCount_ = 0;
    std::string subdocLabel_;  // the sub-document being read, as SubdocLabel names it
    int footnoteCount_ = 0;    // the last footnote number given, and the last endnote number
    int endnoteCount_ = 0;
    int pictureCount_ = 0;
    std::vector<uint8_t> pictureData_;  // one picture's data at a time (at most 64 KB)
    bool aborted_ = false;
    bool stopped_ = false;  // a break in this read was answered "stop"

    // What the filter does not pass on, from the host's own walk of the file.
    CodeWalk walk_;
    PageMargins margins_;
    std::pair<int32_t, int32_t> inForce_{1440, 1440};  // left and right margins in force, twips

    // The file as the filter reads it when a progress hook may cancel the conversion.
    WatchedFile watched_;

    // For telling an indent code after text on the line (which moves the text to the next tab
    // stop) from one that starts a paragraph: every read opens by replaying the formatting, and
    // the replay's indent report is not a code of the document.
    bool replaying_ = false;
    bool lineHasText_ = false;
    // The indents as the filter last reported them (before folding), the main text's while a
    // sub-document is read (which starts with the left and right ones at 0), and whether a
    // paragraph break came with no call since: for telling which code an indent report stands for.
    std::tuple<int32_t, int32_t, int32_t> filterIndents_{0, 0, 0};
    std::tuple<int32_t, int32_t, int32_t> mainIndents_{0, 0, 0};
    bool breakPending_ = false;
    // A paragraph break leaves the filter's indents all 0 once its own calls are over (a column
    // code may have cleared them without a word): filterIndents_ is set so by the next call.
    bool indentsZeroAfterBreak_ = false;
    bool indentCodeLost_ = false;  // the walk found no code for an indent report in this paragraph
    // A reported 0xC3 or 0xC4 aligns the paragraph it stands in: the filter returns to the
    // paragraphs' alignment after the next break, with an alignment report that is no code. A
    // sub-document starts with the main text's state and gives it back at its end, this too.
    bool oneParagraphAligned_ = false;
    bool mainOneParagraphAligned_ = false;
    bool alignmentResetDue_ = false;  // the next alignment report is that return
    // The type bytes of the tab set in force, the main text's while a sub-document is read.
    std::vector<uint8_t> tabTypes_, mainTabTypes_;
    bool mainLineHasText_ = false;  // the main text's, while a sub-document is read
    // Characters not yet handed to the sink (OnChars): runs go at once, not one virtual call
    // per character.
    static constexpr size_t kPendingChars = 4096;
    uint8_t pending_[kPendingChars];
    size_t pendingCount_ = 0;
};

// ---- Routines ----

void MWP1_CDECL Conversation::Char(uint32_t c, VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_CHAR, {c});
    self->TextOnLine();
    self->Sink().OnChar(static_cast<uint8_t>(c));
}

// OutChar when nothing observes the calls: the character waits for the rest of its run. No
// call but the flush of a full buffer: the filter calls this once per character.
void MWP1_CDECL Conversation::GatherChar(uint32_t c, VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->TextOnLine();
    self->pending_[self->pendingCount_++] = static_cast<uint8_t>(c);
    if (self->pendingCount_ == kPendingChars) self->FlushChars();
}

void MWP1_CDECL Conversation::Special(uint32_t code, VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_SPECIAL, {code});
    self->replaying_ = false;
    self->breakPending_ = false;
    if (code == kSpecialHardPage) {
        self->lineHasText_ = false;  // a new page starts a new line
    } else if (code == kSpecialHardSpace || code == kSpecialHyphen) {
        self->TextOnLine();
    }
    self->Sink().OnSpecial(code);
}

void MWP1_CDECL Conversation::CharHeight(uint32_t h, VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_CHARHEIGHT, {h});
    self->replaying_ = false;  // the height is the replay's last call
    self->SetHeight(h);
}

void MWP1_CDECL Conversation::TabStopRoutine(const TabStopInfo *s, VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self || !s) return;
    if (self->Observing()) {
        RawCall call = Call(VW_SO_TABSTOP, {});
        call.tabStop = s;
        call.leftMarginTwips = self->inForce_.first;
        self->Observe(call);
    }
    // The document measures stops from the paper's edge; renderers lay out from the margin.
    TabStop stop{s->type, s->alignChar, s->leaderChar, s->position - self->inForce_.first,
                 s->position};
    if (self->collectingTabs_) {
        self->ReadTypeByte(self->pendingTabs_.size(), stop);
        self->pendingTabs_.push_back(stop);
    } else {
        // A stop outside the brackets: taken as a one-stop addition to the list in force.
        std::vector<TabStop> tabs = self->reported_.tabs.value_or(std::vector<TabStop>{});
        tabs.push_back(stop);
        self->SetTabs(tabs);
    }
}

int16_t MWP1_CDECL Conversation::Break(uint32_t type, uint32_t zero, VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return 0;
    const bool paragraph = type == VW_BREAK_PARAGRAPH;
    // Inside a sub-document the filter does not stop, whatever the answer; answering the same
    // everywhere keeps the host simple. The end of the document is answered 0: OnDocumentEnd
    // follows the last read.
    // A cancelled conversion stops at the next break of the main text.
    const bool stop = paragraph && !self->beforeSubdoc_ &&
                      (!self->watched_.KeepGoing() || self->options_.stopAtBreaks);
    const int16_t answer = stop ? VW_BREAK_STATUS_STOP : 0;
    if (self->Observing()) {
        RawCall call = Call(VW_SO_BREAK, {type, zero});
        call.result = answer;
        self->Observe(call);
    }
    if (paragraph) {
        if (answer == VW_BREAK_STATUS_STOP) self->stopped_ = true;
        self->replaying_ = false;
        self->lineHasText_ = false;
        self->SettleIndentsAfterBreak();  // the calls of the break before are over
        self->breakPending_ = true;
        self->indentsZeroAfterBreak_ = true;
        self->indentCodeLost_ = false;
        self->alignmentResetDue_ = self->oneParagraphAligned_;
        self->oneParagraphAligned_ = false;
        self->FollowMargins(CodeWalk::Anchor::kParagraphBreak);
        self->Sink().OnParagraphBreak();
        self->AfterParagraph();
    }
    return answer;
}

void MWP1_CDECL Conversation::SectionInfo(uint32_t a, uint32_t b, uint32_t c, VwUser u1,
                                          VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_SECTIONINFO, {a, b, c});
}

void MWP1_CDECL Conversation::Abort(uint32_t code, VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_ABORT, {code});
    self->aborted_ = true;
    self->Sink().OnAbort(code);
}

void MWP1_CDECL Conversation::Font(uint32_t n, VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    const uint32_t number = self->DocumentFontNumber(n);
    if (self->Observing()) {
        RawCall call = Call(VW_SO_FONT, {n});
        call.documentFont = number;
        self->Observe(call);
    }
    self->SetFont(number);
}

void MWP1_CDECL Conversation::LineSpacing(uint32_t mode, uint32_t pitch, uint32_t a, uint32_t b,
                                          VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_LINESPACING, {mode, pitch, a, b});
    self->SetSpacing(mode, pitch);
}

void MWP1_CDECL Conversation::FontListBegin(VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_FONTLISTBEGIN, {});
    self->fonts_.clear();
}

void MWP1_CDECL Conversation::FontListEntry(uint32_t n, uint32_t family, const char *name,
                                            VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    if (self->Observing()) {
        RawCall call = Call(VW_SO_FONTLISTENTRY, {n, family});
        call.fontName = name ? name : "";
        self->Observe(call);
    }
    self->fonts_.push_back(FontEntry{n, family, name ? name : ""});
}

void MWP1_CDECL Conversation::FontListEnd(VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_FONTLISTEND, {});
    if (!self->fontTableSent_) {
        self->fontTableSent_ = true;
        self->Sink().OnFontTable(self->fonts_);
    }
}

void MWP1_CDECL Conversation::SubdocBegin(uint32_t tag, uint32_t position, uint32_t zero, VwUser u1,
                                          VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_SUBDOCBEGIN, {tag, position, zero});
    const SubdocInfo info = self->DescribeSubdoc(position);
    self->beforeSubdoc_ = self->reported_;
    self->replaying_ = false;
    self->mainLineHasText_ = self->lineHasText_;
    self->lineHasText_ = false;
    self->SettleIndentsAfterBreak();
    self->mainIndents_ = self->filterIndents_;
    self->mainTabTypes_ = self->tabTypes_;
    self->mainOneParagraphAligned_ = self->oneParagraphAligned_;
    std::get<0>(self->filterIndents_) = std::get<1>(self->filterIndents_) = 0;
    self->breakPending_ = false;
    self->subdocLabel_ = SubdocLabel(info);
    self->Sink().OnSubdocBegin(info);
    // A sub-document's text starts with the indents reset, not those of the text around it.
    self->SetIndents(0, 0, 0);
}

void MWP1_CDECL Conversation::SubdocEnd(uint32_t tag, int32_t minusOne, VwUser u1, VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_SUBDOCEND, {tag, static_cast<uint32_t>(minusOne)});
    self->lineHasText_ = self->mainLineHasText_;
    self->filterIndents_ = self->mainIndents_;
    self->indentsZeroAfterBreak_ = false;  // the main text's come back as they were
    self->tabTypes_ = self->mainTabTypes_;
    self->oneParagraphAligned_ = self->mainOneParagraphAligned_;
    self->breakPending_ = false;
    self->Sink().OnSubdocEnd();
    if (self->beforeSubdoc_) {
        const Reported saved = *self->beforeSubdoc_;
        self->beforeSubdoc_.reset();
        self->RestoreTo(saved);
    }
    self->ShowNestedNotes();
}

void MWP1_CDECL Conversation::Format(uint32_t sub, int32_t a, int32_t b, int32_t c, VwUser u1,
                                     VwUser u2) {
    Conversation *self = Self(u1, u2);
    if (!self) return;
    self->Observe(VW_SO_FORMAT, {sub, static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                 static_cast<uint32_t>(c)});
    if (sub != VW_FORMAT_INDENTS) self->breakPending_ = false;
    switch (sub) {
    case VW_FORMAT_ATTRIBUTE: self->SetAttribute(static_cast<uint32_t>(a), b != 0); break;
    case VW_FORMAT_ALIGNMENT:
        if (self->IsOneParagraphAlignmentAfterText()) self->Sink().OnAlignedAfterText();
        self->SetAlignment(static_cast<uint32_t>(a));
        break;
    case VW_FORMAT_INDENTS:
        if (self->IsIndentAfterText(a, b, c)) {
            // It moves the text to the next stop; the line already began where it began.
            self->Sink().OnSpecial(kSpecialTab);
            const int32_t lineStart =
                self->reported_.indents ? std::get<2>(*self->reported_.indents) : 0;
            self->SetIndents(a, b, lineStart);
        } else {
            self->SetIndents(a, b, c);
        }
        return;
    case VW_FORMAT_TABS_BEGIN:
        // Outside the replay a tab set code was read: its stops stand from the margin in force.
        if (!self->replaying_) {
            self->FollowMargins(CodeWalk::Anchor::kTabSet);
            self->tabTypes_ = self->walk_.LastTabTypes();
        }
        self->collectingTabs_ = true;
        self->pendingTabs_.clear();
        break;
    case VW_FORMAT_TABS_END:
        self->collectingTabs_ = false;
        self->SetTabs(self->pendingTabs_);
        break;
    default: self->Sink().OnOtherFormat(sub, a, b, c); break;
    }
}

// ---- What the host reads for itself ----

// An indent code (0xCC, 0xE0) after text on the line is a tab, whatever its value; a margin code
// (0xC0) and a first line moved left (0xC2) never are. The filter reports all four as the indents
// they leave, so the walk tells which code it was; the reports that are no code of the document
// (the replay that opens a read, the clearing at the end of a paragraph) are known by when they
// come. A margin code reports only indents that were not all 0, and the end of a paragraph's
// clearing is the first report after the break when they were not.
bool Conversation::IsIndentAfterText(int32_t l, int32_t r, int32_t f) {
    const bool cleared = l == 0 && r == 0 && f == 0;
    // The first report after a break that clears indents the host holds as not all 0 is the
    // break's clearing; any other report comes after the break's calls.
    const bool endOfParagraph =
        breakPending_ && cleared && filterIndents_ != std::make_tuple(0, 0, 0);
    if (!endOfParagraph) SettleIndentsAfterBreak();
    indentsZeroAfterBreak_ = false;
    const auto before = filterIndents_;
    filterIndents_ = std::make_tuple(l, r, f);
    const bool wereZero = before == std::make_tuple(0, 0, 0);
    breakPending_ = false;
    if (replaying_ || endOfParagraph) return false;
    // A search that finds no code is not tried again before the next paragraph break, so that a
    // paragraph costs at most one fruitless walk to its end.
    std::optional<uint8_t> code;
    if (!indentCodeLost_) code = walk_.NextIndentCode(cleared && !wereZero);
    indentCodeLost_ = !code;
    if (!lineHasText_) return false;
    if (!code) return l == f && !cleared;  // the walk lost the code: as the report reads
    return *code == kIndentCode || *code == kIndentBothCode;
}

void Conversation::SettleIndentsAfterBreak() {
    if (!indentsZeroAfterBreak_) return;
    indentsZeroAfterBreak_ = false;
    filterIndents_ = std::make_tuple(0, 0, 0);
}

// The filter passes on a font code's low byte; the document's number is 16-bit (the real
// document's faces are 0x07D1 and 0x07D5), and a number outside the font table is no face of it,
// whatever its low byte. The walk reads the whole number of the code just reported; the replay
// that opens a read re-sends the low byte of the font in force.
uint32_t Conversation::DocumentFontNumber(uint32_t reported) {
    if (replaying_) {
        const bool same = reported_.font && (*reported_.font & 0xFFu) == reported;
        return same ? *reported_.font : reported;
    }
    const std::optional<uint16_t> number = walk_.NextFontNumber();
    return number && (*number & 0xFFu) == reported ? *number : reported;
}

// 0xC3 and 0xC4 align the paragraph they stand in, also after text on its line: the words before
// the code and after it stay apart (DocumentSink::OnAlignedAfterText). 0xFB, which reports an
// alignment too, only sets the paragraph's. Every report that stands for a code moves the walk to
// that code, with text before it or not, so that a later report is never read as an earlier code;
// the replay that opens a read and the return after a break stand for none.
bool Conversation::IsOneParagraphAlignmentAfterText() {
    if (replaying_) return false;
    if (alignmentResetDue_) {
        alignmentResetDue_ = false;
        return false;
    }
    const std::optional<uint8_t> code = walk_.NextAlignmentCode();
    const bool oneParagraph = code && *code != kParagraphAlignmentCode;
    if (oneParagraph) oneParagraphAligned_ = true;
    return oneParagraph && lineHasText_;
}

SubdocInfo Conversation::DescribeSubdoc(uint32_t position) {
    const std::optional<SubdocFacts> facts = walk_.SubdocAt(position);
    ReportTextless();  // those the walk passed on its way come first
    ReportPictures();
    SubdocInfo info;
    info.number = ++subdocCount_;
    info.position = position;
    if (!facts) return info;  // kUnknown: the walk found no code there
    info.codeOffset = facts->codeOffset;
    if (facts->code == kHeaderFooterCode) {
        DescribeHeaderOrFooter(facts->typeByte, info);
        return info;
    }
    return DescribeNote(*facts, info);
}

SubdocInfo Conversation::DescribeNote(const SubdocFacts &facts, SubdocInfo info) {
    const bool endnote = (facts.typeByte & kNoteEndnoteBit) != 0;
    info.kind = endnote ? SubdocKind::kEndnote : SubdocKind::kFootnote;
    int &series = endnote ? endnoteCount_ : footnoteCount_;
    // The document's own number where it gives one; the series goes on from it.
    series = facts.number != 0 ? facts.number : series + 1;
    info.noteNumber = series;
    return info;
}

// The notes inside the sub-document that has just ended, which the filter passes over: each is
// given after it, as a note of its own that says where it stood, its text read by the host.
void Conversation::ShowNestedNotes() {
    for (const CodeWalk::NestedNote &note : walk_.NotesInSubdoc()) {
        SubdocInfo info;
        info.number = ++subdocCount_;
        info.position = note.facts.textStart;
        info.codeOffset = note.facts.codeOffset;
        info.within = subdocLabel_;
        info = DescribeNote(note.facts, info);
        Sink().OnSubdocBegin(info);
        uint8_t run[256];
        size_t count = 0;
        const auto flush = [&] {
            if (count != 0) sink_.OnChars(run, count);
            count = 0;
        };
        walk_.ReadNestedText(note, [&](CodeWalk::Piece piece, uint8_t byte) {
            if (piece == CodeWalk::Piece::kChar) {
                run[count++] = byte;
                if (count == sizeof run) flush();
                return;
            }
            flush();
            if (piece == CodeWalk::Piece::kBreak) sink_.OnParagraphBreak();
            if (piece == CodeWalk::Piece::kTab) sink_.OnSpecial(kSpecialTab);
            if (piece == CodeWalk::Piece::kHardSpace) sink_.OnSpecial(kSpecialHardSpace);
        });
        flush();
        sink_.OnSubdocEnd();
    }
}

void Conversation::DescribeHeaderOrFooter(uint8_t type, SubdocInfo &info) {
    info.kind = (type & kHeaderFooterFooterBit) ? SubdocKind::kFooter : SubdocKind::kHeader;
    info.letter = (type & kHeaderFooterSecondBit) ? 'B' : 'A';
    info.pages = static_cast<uint8_t>((type >> kHeaderFooterPagesShift) & 7);
}

// A header or footer code with no text is skipped by the filter without a call, yet it
// discontinues (no pages) or empties the header or footer of its kind: the sink hears of it as a
// sub-document with no text, once the walk in step has passed it, in the main text only.
void Conversation::ReportTextless() {
    if (beforeSubdoc_) return;  // after this sub-document
    for (const SubdocFacts &facts : walk_.TakeTextless()) {
        SubdocInfo info;
        info.number = ++subdocCount_;
        info.position = facts.textStart;
        info.codeOffset = facts.codeOffset;
        DescribeHeaderOrFooter(facts.typeByte, info);
        Sink().OnSubdocBegin(info);
        Sink().OnSubdocEnd();
    }
}

// The filter passes over a picture's code without a call: the sink hears of each picture the
// walk in step has passed, with its data read from the file then, one picture at a time.
void Conversation::ReportPictures() {
    for (const PictureFacts &facts : walk_.TakePictures()) {
        PictureInfo info;
        info.number = ++pictureCount_;
        info.codeOffset = facts.codeOffset;
        info.codeLength = facts.codeLength;
        info.widthPoints = facts.widthPoints;
        info.heightPoints = facts.heightPoints;
        info.dataOffset = facts.dataOffset;
        info.dataLength = facts.dataLength;
        pictureData_.resize(facts.dataLength);
        const size_t got = file_.PeekBytes(facts.dataOffset, pictureData_.data(), facts.dataLength);
        if (options_.observer) options_.observer->OnPicture(info);
        Sink().OnPicture(info, pictureData_.data(), got);
    }
}

// A margin code after the first text: the walk in step finds it by the break or tab set the
// filter has just reported, and the stops in force are laid out again from the new margin.
void Conversation::FollowMargins(CodeWalk::Anchor anchor) {
    const std::pair<int32_t, int32_t> margins = walk_.MarginsAfterNext(anchor);
    ReportTextless();
    ReportPictures();
    if (margins == inForce_) return;
    inForce_ = margins;
    if (formatting_) Sink().OnMargins(margins.first, margins.second);
    if (reported_.tabs) SetTabs(LaidFromMargin(*reported_.tabs));
}

// The stops laid out from the left margin in force. Stops kept from before a sub-document were
// laid from the margin of that moment; a margin code the walk met meanwhile has moved it, and a
// resumed read's replay reports them from the new one.
std::vector<TabStop> Conversation::LaidFromMargin(std::vector<TabStop> tabs) const {
    for (TabStop &t : tabs) t.position = t.fromPaper - inForce_.first;
    return tabs;
}

// What the filter holds once a paragraph has ended, which a resumed read's replay would report,
// as the host knows it in a read that goes on. The filter sends the indents it clears after a
// break only when one of them was not 0 by its own count, but a column code clears indents
// without a word (the left one on entering a column, both when columns end): after every break
// all three are 0. The alignment character of aligned stops changes without a word too (0xD8),
// and in the main text the walk in step knows it.
void Conversation::AfterParagraph() {
    SetIndents(0, 0, 0);
    if (beforeSubdoc_ || !reported_.tabs) return;
    const int32_t alignChar = walk_.AlignCharInForce();
    const auto stale = [alignChar](const TabStop &t) {
        return t.type == kTabAligned && t.alignChar != alignChar;
    };
    // Most paragraphs end with the stops as they were: no copy of the list for them.
    if (std::none_of(reported_.tabs->begin(), reported_.tabs->end(), stale)) return;
    std::vector<TabStop> tabs = *reported_.tabs;
    for (TabStop &t : tabs) {
        if (stale(t)) t.alignChar = alignChar;
    }
    SetTabs(tabs);
}

// A tab set's type byte holds the stop's kind in its low two bits (0 left, 1 centre, 2 right,
// 3 decimal) and a dot leader in 0x04; the filter sends byte 5 as a plain left stop. The host
// reads the byte from the code and gives it as what it says: centred, with dots.
void Conversation::ReadTypeByte(size_t index, TabStop &stop) const {
    constexpr uint8_t kCentredWithDots = 5;
    if (index >= tabTypes_.size() || tabTypes_[index] != kCentredWithDots) return;
    stop.type = kTabCentre;
    stop.leaderChar = kLeaderDot;
    stop.alignChar = 0;
}

// ---- Folding ----

void Conversation::SetAlignment(uint32_t v) {
    if (reported_.alignment == v) return;
    reported_.alignment = v;
    if (formatting_) Sink().OnAlignment(v);
}

void Conversation::SetIndents(int32_t l, int32_t r, int32_t f) {
    const auto v = std::make_tuple(l, r, f);
    if (reported_.indents == v) return;
    reported_.indents = v;
    if (formatting_) Sink().OnIndents(l, r, f);
}

void Conversation::SetSpacing(uint32_t mode, uint32_t pitch) {
    const auto v = std::make_pair(mode, pitch);
    if (reported_.spacing == v) return;
    reported_.spacing = v;
    if (formatting_) Sink().OnLineSpacing(mode, pitch);
}

void Conversation::SetTabs(const std::vector<TabStop> &tabs) {
    if (reported_.tabs && *reported_.tabs == tabs) return;
    reported_.tabs = tabs;
    if (formatting_) Sink().OnTabStops(tabs);
}

void Conversation::SetAttribute(uint32_t attr, bool on) {
    std::vector<uint32_t> &a = reported_.attributes;
    const auto it = std::find(a.begin(), a.end(), attr);
    if (on == (it != a.end())) return;
    if (on) a.push_back(attr);
    else a.erase(it);
    if (formatting_) Sink().OnAttribute(attr, on);
}

void Conversation::SetFont(uint32_t n) {
    if (reported_.font == n) return;
    reported_.font = n;
    Sink().OnFont(n);
}

void Conversation::SetHeight(uint32_t h) {
    if (reported_.height == h) return;
    reported_.height = h;
    if (formatting_) Sink().OnCharHeight(h);
}

void Conversation::RestoreTo(const Reported &saved) {
    // Attributes first off, then on, so a sink never sees more on than either state had.
    const std::vector<uint32_t> now = reported_.attributes;
    for (uint32_t attr : now) {
        if (std::find(saved.attributes.begin(), saved.attributes.end(), attr) ==
            saved.attributes.end()) {
            SetAttribute(attr, false);
        }
    }
    for (uint32_t attr : saved.attributes) SetAttribute(attr, true);
    if (saved.alignment) SetAlignment(*saved.alignment);
    if (saved.indents) {
        SetIndents(std::get<0>(*saved.indents), std::get<1>(*saved.indents),
                   std::get<2>(*saved.indents));
    }
    if (saved.spacing) SetSpacing(saved.spacing->first, saved.spacing->second);
    if (saved.tabs) SetTabs(LaidFromMargin(*saved.tabs));
    if (saved.font) SetFont(*saved.font);
    if (saved.height) SetHeight(*saved.height);
}

// ---- The conversation ----

bool Conversation::BindInstance(std::string *why) {
    instance_ = filter_.at<VwAllocProcFn>(VW_RTN_ALLOCPROC)();
    if (!instance_) {
        *why = "the filter could not allocate an instance";
        return false;
    }
    filter_.at<VwSetUserFn>(VW_RTN_SETUSER)(reinterpret_cast<VwUser>(this), kUserWord2, instance_);
    HostFile *file = options_.progress.callback ? watched_.hostFile() : file_.hostFile();
    filter_.at<VwLocalUpFn>(VW_RTN_LOCALUP)(file, &input_, instance_);
    if (!input_) {
        *why = "the filter could not allocate its read buffer";
        ReleaseInstance();
        return false;
    }
    // Registrations count only after VwLocalUp, which resets every slot to the no-op.
    const auto set = filter_.at<VwSetSoRtnFn>(VW_RTN_SETSORTN);
    // With an observer (the trace) every character is a call of its own; without, characters
    // are gathered into runs for the sink.
    set(VW_SO_CHAR,
        options_.observer ? reinterpret_cast<VwProc>(&Char) : reinterpret_cast<VwProc>(&GatherChar),
        instance_);
    set(VW_SO_SPECIAL, reinterpret_cast<VwProc>(&Special), instance_);
    set(VW_SO_CHARHEIGHT, reinterpret_cast<VwProc>(&CharHeight), instance_);
    set(VW_SO_TABSTOP, reinterpret_cast<VwProc>(&TabStopRoutine), instance_);
    set(VW_SO_BREAK, reinterpret_cast<VwProc>(&Break), instance_);
    set(VW_SO_SECTIONINFO, reinterpret_cast<VwProc>(&SectionInfo), instance_);
    set(VW_SO_ABORT, reinterpret_cast<VwProc>(&Abort), instance_);
    set(VW_SO_FONT, reinterpret_cast<VwProc>(&Font), instance_);
    set(VW_SO_LINESPACING, reinterpret_cast<VwProc>(&LineSpacing), instance_);
    set(VW_SO_FONTLISTBEGIN, reinterpret_cast<VwProc>(&FontListBegin), instance_);
    set(VW_SO_FONTLISTENTRY, reinterpret_cast<VwProc>(&FontListEntry), instance_);
    set(VW_SO_FONTLISTEND, reinterpret_cast<VwProc>(&FontListEnd), instance_);
    set(VW_SO_SUBDOCBEGIN, reinterpret_cast<VwProc>(&SubdocBegin), instance_);
    set(VW_SO_SUBDOCEND, reinterpret_cast<VwProc>(&SubdocEnd), instance_);
    set(VW_SO_FORMAT, reinterpret_cast<VwProc>(&Format), instance_);
    return true;
}

void Conversation::ReleaseInstance() {
    if (input_) {
        HostFile *released = nullptr;
        filter_.at<VwLocalDownFn>(VW_RTN_LOCALDOWN)(input_, &released, instance_);
        input_ = nullptr;
    }
    if (instance_) {
        filter_.at<VwFreeProcFn>(VW_RTN_FREEPROC)(instance_);
        instance_ = nullptr;
    }
}

ConvertResult Conversation::Run() {
    ConvertResult result;
    if (options_.bufferKb != 0) UTSetGlobalOption(UT_OPTION_READ_BUFFER_KB, options_.bufferKb);

    std::string why;
    if (!BindInstance(&why)) {
        result.message = why;
        Sink().OnDocumentEnd();
        return result;
    }
    HostFileInfo info{};
    filter_.at<VwStreamOpenFn>(VW_RTN_STREAMOPEN)(input_, 0, 0, &info, instance_);
    filter_.at<VwStreamFn>(VW_RTN_STREAMSECTION)(input_, instance_);
    margins_ = walk_.MarginsBeforeText();
    inForce_ = {margins_.leftTwips, margins_.rightTwips};
    Sink().OnPageMargins(margins_);

    const auto read = filter_.at<VwStreamFn>(VW_RTN_STREAMREAD);
    std::vector<uint8_t> block(filter_.stateSize());
    for (;;) {
        stopped_ = false;
        replaying_ = true;
        const int16_t status = read(input_, instance_);
        ++result.reads;
        if (watched_.cancelled()) {
            result.status = ConvertStatus::kInterrupted;
            result.message = "interrupted";
            break;
        }
        if (status == -1) {
            result.status = ConvertStatus::kComplete;
            break;
        }
        if (aborted_) {
            result.status = ConvertStatus::kDamaged;
            break;
        }
        if (!stopped_) {
            result.message = "the filter returned " + std::to_string(status) +
                             " from a read without a stop or an abort";
            break;
        }
        ++result.stops;
        // Checkpoint, then go on in a fresh instance over the same file object.
        filter_.at<VwStreamFn>(VW_RTN_STREAMTELL)(input_, instance_);
        filter_.at<VwGetDataFn>(VW_RTN_GETDATA)(block.data(), instance_);
        ReleaseInstance();
        if (!BindInstance(&why)) {
            result.message = why;
            break;
        }
        filter_.at<VwSetDataFn>(VW_RTN_SETDATA)(block.data(), instance_);
        if (filter_.at<VwStreamFn>(VW_RTN_STREAMSEEK)(input_, instance_) != 0) {
            result.message = "the file refused the seek back to the checkpoint";
            break;
        }
    }
    ReleaseInstance();
    if (result.status == ConvertStatus::kInterrupted) return result;  // an unfinished output
    // A last paragraph without a break takes the margin codes before it too.
    if (result.status == ConvertStatus::kComplete) FollowMargins(CodeWalk::Anchor::kParagraphBreak);
    if (result.status != ConvertStatus::kFailed) {
        // The filter reads through the end of the data inside a code without a word: the walk
        // tells where the document is damaged, and where the filter abandoned.
        std::optional<Damage> damage = walk_.Finish(aborted_);
        ReportPictures();  // those after the last break, up to where the filter stopped
        if (damage) {
            result.status = ConvertStatus::kDamaged;
            result.message = "damaged: " + damage->reason + "; the text before it was converted";
            if (options_.observer) options_.observer->OnDamage(*damage);
            Sink().OnDamage(*damage);
            result.damage = std::move(damage);
        }
    }
    result.pictures = pictureCount_;
    Sink().OnDocumentEnd();
    return result;
}

}  // namespace

const char *RoutineName(int selector) {
    switch (selector) {
    case VW_SO_CHAR: return "OutChar";
    case VW_SO_SPECIAL: return "OutSpecial";
    case VW_SO_CHARHEIGHT: return "OutCharHeight";
    case VW_SO_TABSTOP: return "OutTabStop";
    case VW_SO_BREAK: return "OutBreak";
    case VW_SO_SECTIONINFO: return "OutSectionInfo";
    case VW_SO_ABORT: return "OutAbort";
    case VW_SO_FONT: return "OutFont";
    case VW_SO_LINESPACING: return "OutLineSpacing";
    case VW_SO_FONTLISTBEGIN: return "OutFontListBegin";
    case VW_SO_FONTLISTENTRY: return "OutFontListEntry";
    case VW_SO_FONTLISTEND: return "OutFontListEnd";
    case VW_SO_SUBDOCBEGIN: return "OutSubdocBegin";
    case VW_SO_SUBDOCEND: return "OutSubdocEnd";
    case VW_SO_FORMAT: return "OutFormat";
    default: return "";
    }
}

ConvertResult ConvertDocument(const FilterLibrary &filter, HostFileObject &file, DocumentSink &sink,
                              const ConvertOptions &options) {
    Conversation conversation(filter, file, sink, options);
    return conversation.Run();
}

}  // namespace mwp1::host
