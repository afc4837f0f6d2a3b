/*
 * Keeps the formatting in force as document events change it, gathers headers and footers into
 * page sections, and spools text that has to wait. BodyFormat adds the margin shifts to a copy of
 * the paragraph state, so the stored state stays as the events set it. A header or footer goes
 * straight into the current section or, once its page has text, waits in pending slots for
 * PageBreak or Finish. Spool moves its memory to a temporary file when it fills and reads both
 * back as one text, file first.
 */
#include "host/render/formatted_sink.h"

#include <algorithm>
#include <tuple>

#include "host/text/mac_roman.h"
#include "host/source/temporary_file.h"

namespace mwp1::host {

// Shifting a 32-bit value by 32 or more is undefined, so such an attribute gets an empty mask: Has
// reports it off and OnAttribute changes nothing.
uint32_t AttributeBit(uint32_t attribute) { return attribute < 32 ? 1u << attribute : 0; }

bool CharFormat::Has(uint32_t attribute) const {
    return (attributes & AttributeBit(attribute)) != 0;
}

uint32_t CharFormat::Underline() const {
    for (uint32_t kind : {kAttrDoubleUnderline, kAttrWordUnderline, kAttrUnderline}) {
        if (Has(kind)) return kind;
    }
    return 0;
}

bool CharFormat::operator<(const CharFormat &o) const {
    return std::tie(attributes, font, halfPoints) < std::tie(o.attributes, o.font, o.halfPoints);
}

bool ParaFormat::operator<(const ParaFormat &o) const {
    const auto key = [](const ParaFormat &p) {
        return std::tie(p.alignment, p.left, p.right, p.firstLine, p.spacingMode, p.pitch,
                        p.pageBreakBefore);
    };
    if (key(*this) != key(o)) return key(*this) < key(o);
    // Tab stops decide only between formats that agree in everything else.
    return std::lexicographical_compare(tabs.begin(), tabs.end(), o.tabs.begin(), o.tabs.end(),
                                        [](const TabStop &a, const TabStop &b) {
                                            return std::tie(a.position, a.type, a.alignChar,
                                                            a.leaderChar) <
                                                   std::tie(b.position, b.type, b.alignChar,
                                                            b.leaderChar);
                                        });
}

int32_t KnownTabType(int32_t type) {
    return type == kTabCentre || type == kTabRight || type == kTabAligned ? type : kTabLeft;
}

Part PartOf(const SubdocInfo &info) {
    Part part;
    switch (info.kind) {
    case SubdocKind::kHeader: part.kind = PartKind::kHeader; break;
    case SubdocKind::kFooter: part.kind = PartKind::kFooter; break;
    case SubdocKind::kEndnote: part.kind = PartKind::kEndnote; break;
    default: return part;  // a footnote, or what the host could not place: a note keeps its text
    }
    part.letter = info.letter == 'B' ? 1 : 0;
    const bool odd = (info.pages & kPagesOdd) != 0, even = (info.pages & kPagesEven) != 0;
    // Odd and even together count as every page. With none of the three bits set the part is
    // discontinued, which makes Define empty its slots.
    if ((info.pages & kPagesEvery) || (odd && even)) part.pages = PageSide::kEvery;
    else if (odd) part.pages = PageSide::kRight;  // the first page is odd, a right-hand page
    else if (even) part.pages = PageSide::kLeft;
    else part.discontinued = true;
    return part;
}

ParaFormat FormattedSink::BodyFormat() const {
    ParaFormat p = para_;
    p.left += shiftLeft_;
    // The first line is measured from the margin, not from the left indent, so it needs the same
    // shift. With a margin moved from 1440 to 1800, left 0 and firstLine 720 become 360 and 1080.
    p.firstLine += shiftLeft_;
    p.right += shiftRight_;
    for (TabStop &t : p.tabs) t.position += shiftLeft_;
    return p;
}

void FormattedSink::NoteFaces(const std::vector<FontEntry> &fonts) {
    for (const FontEntry &f : fonts) {
        const FaceEncoding e = EncodingOfFace(f.name);
        if (e != FaceEncoding::kMacRoman) encodings_[f.number] = e;
    }
    // The cached encoding is worked out again because the font in force may have been chosen
    // before its table entry was known.
    encoding_ = EncodingOf(chars_.font);
}

FaceEncoding FormattedSink::EncodingOf(uint32_t font) const {
    const auto it = encodings_.find(font);
    return it == encodings_.end() ? FaceEncoding::kMacRoman : it->second;
}

void FormattedSink::OnAttribute(uint32_t attribute, bool on) {
    if (on) chars_.attributes |= AttributeBit(attribute);
    else chars_.attributes &= ~AttributeBit(attribute);
}

void FormattedSink::OnTabStops(const std::vector<TabStop> &stops) {
    para_.tabs = stops;
    // A stable sort keeps stops at the same position in the order they were given.
    std::stable_sort(para_.tabs.begin(), para_.tabs.end(),
                     [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
}

// ---- Page sections ---------------------------------------------------------------------------

size_t PageSections::Slot(PartKind kind, int letter, PageSide pages) {
    // Footers follow the six header slots, and each letter takes three: footer B for right pages
    // is 6 + 3 + 2 = 11.
    return (kind == PartKind::kFooter ? 6 : 0) + static_cast<size_t>(letter) * 3 +
           static_cast<size_t>(pages);
}

void PageSections::Define(const Part &part, const std::string &text, bool textOnPage) {
    // A definition replaces what its kind and letter printed on any pages.
    Slots &target = textOnPage ? pending_ : sections_.back();
    for (PageSide side : {PageSide::kEvery, PageSide::kLeft, PageSide::kRight}) {
        const size_t slot = Slot(part.kind, part.letter, side);
        // The sides not named are emptied too, so a definition for left pages removes an earlier
        // one for every page.
        target[slot] = !part.discontinued && side == part.pages ? text : "";
        // Emptied slots are marked as well; otherwise PageBreak would carry the old text over from
        // the section before.
        if (textOnPage) pendingSet_[slot] = true;
    }
}

bool PageSections::PageBreak() {
    bool any = false;
    for (bool set : pendingSet_) any = any || set;
    if (!any) return false;
    // The new section starts as a copy, so slots without a pending definition keep printing what
    // they did.
    Slots next = sections_.back();
    for (size_t i = 0; i < kSlots; ++i) {
        if (pendingSet_[i]) next[i] = std::move(pending_[i]);
        pending_[i].clear();
        pendingSet_[i] = false;
    }
    sections_.push_back(std::move(next));
    return true;
}

void PageSections::Finish() {
    for (size_t i = 0; i < kSlots; ++i) {
        // Only empty slots are filled here, since a filled one already belongs to pages that have
        // been passed.
        if (pendingSet_[i] && sections_.back()[i].empty())
            sections_.back()[i] = std::move(pending_[i]);
        pending_[i].clear();
        pendingSet_[i] = false;
    }
}

std::string PageSections::Text(const Slots &slots, PartKind kind, PageSide side,
                               const std::string &separator) {
    std::string out;
    for (int letter = 0; letter < 2; ++letter) {
        const std::string &own = slots[Slot(kind, letter, side)];
        const std::string &text = own.empty() ? slots[Slot(kind, letter, PageSide::kEvery)] : own;
        if (text.empty()) continue;
        out += (out.empty() ? "" : separator) + text;
    }
    return out;
}

bool PageSections::HasSides(const Slots &slots) {
    for (PartKind kind : {PartKind::kHeader, PartKind::kFooter}) {
        for (int letter = 0; letter < 2; ++letter) {
            if (!slots[Slot(kind, letter, PageSide::kLeft)].empty() ||
                !slots[Slot(kind, letter, PageSide::kRight)].empty()) {
                return true;
            }
        }
    }
    return false;
}

bool PageSections::FacingPages() const {
    for (const Slots &s : sections_) {
        if (HasSides(s)) return true;
    }
    return false;
}

// ---- Spool ---------------------------------------------------------------------------------

constexpr size_t kSpoolMemory = 1 << 16;

Spool::~Spool() {
    if (file_) std::fclose(file_);
}

void Spool::Append(std::string_view text) {
    memory_.append(text.data(), text.size());
    size_ += text.size();
    if (memory_.size() >= kSpoolMemory) Spill();
}

bool Spool::Take(Spool &other) {
    if (!other.Rewind()) return false;
    char chunk[1 << 15];
    for (size_t n; (n = other.Read(chunk, sizeof chunk)) > 0;) Append({chunk, n});
    const bool ok = !other.failed_ && !failed_;
    // The source is emptied even when the copy failed, so a failed Take cannot be repeated.
    other.Clear();
    return ok;
}

bool Spool::Rewind() {
    memoryRead_ = 0;
    if (!file_) return !failed_;
    // Buffered writes must reach the file before it is read. The rewind below also clears the
    // end-of-file mark that Read tests.
    if (failed_ || std::fflush(file_) != 0) return false;
    std::rewind(file_);
    return true;
}

size_t Spool::Read(char *to, size_t capacity) {
    // The file holds the older bytes and memory_ the newest, so memory is given out only after the
    // file ends.
    if (file_ && !std::feof(file_)) {
        const size_t n = std::fread(to, 1, capacity, file_);
        if (n > 0) return n;
        if (std::ferror(file_)) {
            failed_ = true;
            return 0;
        }
    }
    const size_t n = std::min(capacity, memory_.size() - memoryRead_);
    memory_.copy(to, n, memoryRead_);
    memoryRead_ += n;
    return n;
}

void Spool::Clear() {
    memory_.clear();
    memoryRead_ = 0;
    size_ = 0;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    failed_ = false;
}

bool Spool::Spill() {
    if (memory_.empty() || failed_) return !failed_;
    // If no file can be opened, each later Append past the limit tries again.
    if (!file_) file_ = OpenNamelessStream();  // nameless from the start: nothing outlives us
    // Without a temporary file the text stays in memory: nothing is lost.
    if (!file_) return true;
    // A short write sets failed_, which stays set until Clear; the bytes in memory are dropped
    // either way.
    if (std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) failed_ = true;
    memory_.clear();
    return !failed_;
}

bool Spool::CopyTo(std::ostream &out) {
    if (file_) {
        // Spilling first puts the whole text in the file and leaves memory_ empty, so the write
        // after this block adds nothing twice.
        if (!Spill() || std::fflush(file_) != 0) return false;
        std::rewind(file_);
        char chunk[1 << 15];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) {
            out.write(chunk, static_cast<std::streamsize>(n));
        }
        if (std::ferror(file_)) return false;
        // Back to the end, so that a later Spill adds to the text instead of overwriting it.
        std::fseek(file_, 0, SEEK_END);
    }
    out << memory_;
    return static_cast<bool>(out);
}

// Works as the stream overload does, but stops at the first short write.
bool Spool::CopyTo(std::FILE *file) {
    if (file_) {
        if (!Spill() || std::fflush(file_) != 0) return false;
        std::rewind(file_);
        char chunk[1 << 15];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) {
            if (std::fwrite(chunk, 1, n, file) != n) return false;
        }
        if (std::ferror(file_)) return false;
        std::fseek(file_, 0, SEEK_END);
    }
    return std::fwrite(memory_.data(), 1, memory_.size(), file) == memory_.size();
}

// ---- Numbers and characters ----------------------------------------------------------------

std::string ShortNumber(double value) {
    char s[32];
    // Two decimals are printed and then trimmed: 12.5 gives "12.50" and then "12.5", while 10
    // gives "10.00", "10." and "10". The point stops the trimming before it reaches the zero of
    // 10.
    std::snprintf(s, sizeof s, "%.2f", value);
    std::string out = s;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    // A small negative value such as -0.001 prints as "-0.00" and trims to "-0".
    if (out == "-0") out = "0";
    return out;
}

char32_t DocumentCharacter(uint8_t c, FaceEncoding encoding) {
    // A tab, 0x09, becomes U+2409. This comes before the face's encoding is consulted, so control
    // bytes give the same result in every face.
    if (c < 0x20) return 0x2400 + c;
    const char32_t cp = FaceToUnicode(c, encoding);
    return cp == 0x7F ? 0x2421 : cp;
}

}  // namespace mwp1::host
