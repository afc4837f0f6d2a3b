#include "host/render/rtf_renderer.h"

#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/render/font_looks.h"
#include "host/render/formatted_sink.h"
#include "host/convert/meanings.h"
#include "host/pict/bitmap_png.h"
#include "host/text/utf8.h"

namespace mwp1::host {
namespace {

// ---- Characters ----------------------------------------------------------------------------

struct Cp1252High {
    uint8_t byte;
    char16_t cp;
};
constexpr Cp1252High kCp1252High[] = {
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
    {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
    {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
};

void AppendHex(std::string &out, uint8_t byte) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\'";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

// One character of text: ASCII as it is (the three RTF specials escaped), anything else as
// \uN, N signed 16-bit, followed by one fallback character (\uc1).
void AppendRtfChar(std::string &out, char32_t cp) {
    if (cp == '\\' || cp == '{' || cp == '}') {
        out.push_back('\\');
        out.push_back(static_cast<char>(cp));
        return;
    }
    if (cp >= 0x20 && cp < 0x7F) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    const auto n = static_cast<int16_t>(static_cast<uint16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    out += "\\u" + std::to_string(n);
    const uint8_t fallback = Windows1252Of(cp);
    if (fallback >= 0x80) AppendHex(out, fallback);
    else out.push_back(fallback ? static_cast<char>(fallback) : '?');
}

const ByteTexts &RtfByteTexts(FaceEncoding encoding) {
    // A space is text in RTF like any other character.
    static const std::array<ByteTexts, 3> tables = MakeByteTextsWithSpaces(AppendRtfChar);
    return tables[static_cast<size_t>(encoding)];
}

// A UTF-8 string (a file name) as RTF text; bytes that are not UTF-8 count as Latin-1.
std::string RtfText(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto *p = reinterpret_cast<const uint8_t *>(utf8.data()) + i;
        const size_t len = Utf8SequenceLength(p, utf8.size() - i);
        if (len == 0) {
            AppendRtfChar(out, p[0]);
            ++i;
            continue;
        }
        const char32_t cp = DecodeUtf8(p, len);
        AppendRtfChar(out, cp < 0x20 ? char32_t{'?'} : cp);
        i += len;
    }
    return out;
}

// ---- Fonts and formatting ------------------------------------------------------------------

// A font number outside the font table is the document's default face.
std::string FontAndSize(const CharFormat &f, const std::map<uint32_t, bool> &known) {
    const uint32_t font = known.count(f.font) ? f.font : 0;
    const uint32_t half = f.halfPoints ? f.halfPoints : kDefaultHalfPoints;
    return "\\f" + std::to_string(font) + "\\fs" + std::to_string(half);
}

const char *RtfFamily(FontLook look) {
    switch (look) {
    case FontLook::kSerif: return "\\froman";
    case FontLook::kSans: return "\\fswiss";
    case FontLook::kMono: return "\\fmodern";
    case FontLook::kScript: return "\\fscript";
    case FontLook::kSymbol: return "\\ftech";
    }
    return "\\fnil";
}

std::string FontTableEntry(uint32_t number, const std::string &name, uint32_t family) {
    const FontLook look = LookOfFont(name, family);
    std::string entry = "{\\f" + std::to_string(number) + RtfFamily(look) +
                        (look == FontLook::kMono ? "\\fprq1" : "\\fprq2") + "\\fcharset0 " +
                        RtfText(name);
    const std::string common = CommonFaceOf(look);
    if (common != name) entry += "{\\*\\falt " + common + "}";
    return entry + ";}";
}

// The properties of a run, all of them: runs are groups, so that each one starts from the
// document's defaults. (A reader may lose the text after "\\plain\\super", so runs do not reset
// with \\plain.)
std::string CharProps(const CharFormat &f, const std::map<uint32_t, bool> &known) {
    std::string s = FontAndSize(f, known);
    if (f.Has(kAttrBold)) s += "\\b";
    if (f.Has(kAttrItalic)) s += "\\i";
    switch (f.Underline()) {
    case kAttrDoubleUnderline: s += "\\uldb"; break;
    case kAttrWordUnderline: s += "\\ulw"; break;
    case kAttrUnderline: s += "\\ul"; break;
    default: break;
    }
    if (f.Has(kAttrStrikeOut)) s += "\\strike";
    if (f.Has(kAttrOutline)) s += "\\outl";
    if (f.Has(kAttrShadow)) s += "\\shad";
    if (f.Has(kAttrSuperscript)) s += "\\super";
    else if (f.Has(kAttrSubscript)) s += "\\sub";
    return s;
}

const char *AlignmentWord(uint32_t alignment) {
    switch (alignment) {
    case kAlignCentre: return "\\qc";
    case kAlignRight: return "\\qr";
    case kAlignJustified: return "\\qj";
    default: return "\\ql";
    }
}

std::string LineSpacing(const ParaFormat &p) {
    const std::string pitch = std::to_string(p.pitch);
    return (p.spacingMode == kSpacingExact ? "\\sl-" : "\\sl") + pitch + "\\slmult0";
}

bool SameLineSpacing(const ParaFormat &a, const ParaFormat &b) {
    if (a.HasLineSpacing() != b.HasLineSpacing()) return false;
    return !a.HasLineSpacing() || (a.spacingMode == b.spacingMode && a.pitch == b.pitch);
}

// A paragraph's properties persist in RTF until the next \\pard, which resets them all, tab
// stops included. So a paragraph whose tab stops are those in force (and that neither starts a
// page nor drops a line spacing, which only \\pard undoes) writes only the properties that
// change, with their values even where they return to the default; "" when none do. The rest
// write \\pard and every property.
std::string ParaChanges(const ParaFormat &p, const ParaFormat &inForce) {
    std::string s;
    if (p.alignment != inForce.alignment) s += AlignmentWord(p.alignment);
    if (p.left != inForce.left) s += "\\li" + std::to_string(p.left);
    if (p.right != inForce.right) s += "\\ri" + std::to_string(p.right);
    if (p.firstLine - p.left != inForce.firstLine - inForce.left)
        s += "\\fi" + std::to_string(p.firstLine - p.left);
    if (!SameLineSpacing(p, inForce)) s += LineSpacing(p);
    return s;
}

bool ChangesSuffice(const ParaFormat &p, const ParaFormat &inForce) {
    return p.tabs == inForce.tabs && !p.pageBreakBefore && !inForce.pageBreakBefore &&
           (p.HasLineSpacing() || !inForce.HasLineSpacing());
}

std::string ParaProps(const ParaFormat &p) {
    std::string s = "\\pard";
    s += AlignmentWord(p.alignment);
    if (p.left) s += "\\li" + std::to_string(p.left);
    if (p.right) s += "\\ri" + std::to_string(p.right);
    if (p.firstLine != p.left) s += "\\fi" + std::to_string(p.firstLine - p.left);
    if (p.HasLineSpacing()) s += LineSpacing(p);
    for (const TabStop &t : p.tabs) {
        switch (KnownTabType(t.type)) {
        case kTabCentre: s += "\\tqc"; break;
        case kTabRight: s += "\\tqr"; break;
        case kTabAligned: s += "\\tqdec"; break;
        default: break;
        }
        if (t.leaderChar == kLeaderDot) s += "\\tldot";
        s += "\\tx" + std::to_string(t.position);
    }
    if (p.pageBreakBefore) s += "\\pagebb";
    return s;
}

// The opening of a run's group for each formatting, made once: runs start at every change of
// formatting, and a document uses few. The last kRemembered are kept.
class RunStarts {
public:
    explicit RunStarts(const std::map<uint32_t, bool> &fonts) : fonts_(fonts) {}
    const std::string &For(const CharFormat &f) {
        if (starts_.size() >= kRemembered) starts_.clear();
        auto [it, fresh] = starts_.try_emplace(f);
        if (fresh) it->second = "{" + CharProps(f, fonts_) + " ";
        return it->second;
    }
    // The font table changed: a run's font may be known now.
    void Forget() { starts_.clear(); }

private:
    static constexpr size_t kRemembered = 4096;
    const std::map<uint32_t, bool> &fonts_;
    std::unordered_map<CharFormat, std::string, CharFormatHash> starts_;
};

// ---- A paragraph under construction ----------------------------------------------------------

// A body paragraph's text moves to a spool of its own once it passes kHeldText, so that one
// long paragraph costs no more memory than many short ones: only its properties, known at its
// end, stand before it.
constexpr size_t kHeldText = 1 << 16;
// The hexadecimal digits of `size` bytes, in lines of 128.
void AppendHex(std::string &rtf, const uint8_t *data, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        rtf.push_back(kHex[data[i] >> 4]);
        rtf.push_back(kHex[data[i] & 15]);
        if (i % 64 == 63) rtf.push_back('\n');
    }
}

// A picture where it stands: the QuickDraw picture as it is (\macpict takes it without the
// 512-byte header of a PICT file), in hexadecimal, at the document's size (\picwgoal and
// \pichgoal in twips; \picw and \pich its frame). A picture that is one bitmap filling its
// frame comes first as PNG (\shppict), the picture itself after it for readers of \macpict
// (\nonshppict): LibreOffice shows no bitmap picture from \macpict.
std::string PictureGroup(const PictureInfo &picture, const uint8_t *data, size_t size) {
    auto s16 = [&](size_t at) {
        return static_cast<int>(static_cast<int16_t>(data[at] << 8 | data[at + 1]));
    };
    const int frameWidth = size >= 10 ? s16(8) - s16(4) : 0;
    const int frameHeight = size >= 10 ? s16(6) - s16(2) : 0;
    const std::string goal = "\\picwgoal" + std::to_string(picture.widthPoints * 20) +
                             "\\pichgoal" + std::to_string(picture.heightPoints * 20);
    std::string macpict = "{\\pict\\macpict\\picw" + std::to_string(frameWidth) + "\\pich" +
                          std::to_string(frameHeight) + goal + "\n";
    AppendHex(macpict, data, size);
    macpict += "}";
    const pict::BitmapPng bitmap = pict::PictBitmapAsPng(data, size);
    if (bitmap.png.empty()) return macpict;
    std::string rtf = "{\\*\\shppict{\\pict\\pngblip\\picw" + std::to_string(bitmap.width) +
                      "\\pich" + std::to_string(bitmap.height) + goal + "\n";
    AppendHex(rtf, reinterpret_cast<const uint8_t *>(bitmap.png.data()), bitmap.png.size());
    return rtf + "}}{\\nonshppict" + macpict + "}";
}

class Paragraph {
public:
    Paragraph(const std::map<uint32_t, bool> &fonts, RunStarts &starts, bool bounded)
        : fonts_(fonts), starts_(starts), bounded_(bounded) {}

    bool empty() const { return text_.empty() && overflow_.Empty(); }

    void Char(char32_t cp, const CharFormat &f) {
        Run(f);
        AppendRtfChar(text_, cp);
        if (text_.size() >= kHeldText) MoveOut();
    }
    // A run of bytes in one formatting, each appended as `table` says (as Char would).
    void Chars(const uint8_t *bytes, size_t count, const CharFormat &f, const ByteTexts &table) {
        Run(f);
        AppendByteTexts(text_, bytes, count, table);
        if (text_.size() >= kHeldText) MoveOut();
    }
    // A control word that stands for text, in the run's formatting.
    void Control(const char *rtf, const CharFormat &f) {
        Run(f);
        text_ += rtf;
    }
    // A group of its own between the runs (a note and its reference mark).
    void Group(const std::string &rtf) {
        Close();
        text_ += rtf;
    }

    // "\\pard<properties>{runs}", ready for \\par; the paragraph mark takes the font and size of
    // `mark`, which set its line's height when the paragraph is empty.
    std::string Finish(const ParaFormat &p, const CharFormat &mark) {
        Close();
        std::string out = ParaProps(p) + " " + text_ + "\\plain" + FontAndSize(mark, fonts_);
        text_.clear();
        return out;
    }

    // Appends the paragraph and its \\par to `to`, with only the property changes from
    // `inForce` where those suffice (see ParaChanges); false when its spool failed.
    bool FinishInto(Spool &to, const ParaFormat &p, const ParaFormat *inForce,
                    const CharFormat &mark) {
        Close();
        const std::string props =
            inForce && ChangesSuffice(p, *inForce) ? ParaChanges(p, *inForce) : ParaProps(p);
        if (!props.empty()) to.Append(props + " ");
        const bool ok = overflow_.Empty() || to.Take(overflow_);
        if (!markEnd_ || mark_ != mark) {
            mark_ = mark;
            markEnd_ = "\\plain" + FontAndSize(mark, fonts_) + "\\par\n";
        }
        text_ += *markEnd_;
        to.Append(text_);
        text_.clear();
        return ok;
    }

private:
    void Run(const CharFormat &f) {
        if (open_ && written_ == f) return;
        Close();
        text_ += starts_.For(f);
        written_ = f;
        open_ = true;
    }
    void Close() {
        if (open_) text_ += "}";
        open_ = false;
    }
    void MoveOut() {
        if (!bounded_) return;
        overflow_.Append(text_);
        text_.clear();
    }

    const std::map<uint32_t, bool> &fonts_;
    RunStarts &starts_;
    std::string text_;
    CharFormat mark_;                     // the last paragraph mark's formatting
    std::optional<std::string> markEnd_;  // and its end of the paragraph
    CharFormat written_;
    bool open_ = false;
    bool bounded_;
    Spool overflow_;  // the start of a long paragraph's text
};

// The reference mark of a note, where it stands and again at the start of its text.
std::string NoteMark(const CharFormat &f, const std::map<uint32_t, bool> &fonts) {
    CharFormat mark = f;
    mark.attributes = AttributeBit(kAttrSuperscript);
    return "{" + CharProps(mark, fonts) + "\\chftn}";
}

// A header, footer or note: paragraphs joined by \par, the last one not ended (a reader would
// otherwise add an empty paragraph to it).
struct Subdoc {
    Part part;
    std::string text;
    bool any = false;
};

class RtfRenderer : public FormattedSink {
public:
    RtfRenderer(std::ostream &out, RtfOptions options)
        : out_(out), options_(std::move(options)), runStarts_(fonts_),
          body_(fonts_, runStarts_, true), subdocPara_(fonts_, runStarts_, false) {}

    void OnFontTable(const std::vector<FontEntry> &fonts) override {
        NoteFaces(fonts);
        for (const FontEntry &f : fonts) {
            if (fonts_.count(f.number)) continue;
            fonts_[f.number] = true;
            fontTable_ += FontTableEntry(f.number, f.name, f.family);
        }
        runStarts_.Forget();
    }

    void OnChar(uint8_t c) override { Current().Char(Character(c), chars_); }
    void OnChars(const uint8_t *c, size_t n) override {
        Current().Chars(c, n, chars_, RtfByteTexts(Encoding()));
    }

    void OnSpecial(uint32_t code) override {
        switch (code) {
        case kSpecialTab: Current().Control("\\tab ", chars_); break;
        case kSpecialSoftHyphen: Current().Control("\\-", chars_); break;
        case kSpecialHardSpace: Current().Control("\\~", chars_); break;
        case kSpecialHyphen: Current().Char(Character('-'), chars_); break;
        case kSpecialHardPage: HardPage(); break;
        default: break;  // hyphenation cancel and field markers show nothing
        }
    }

    void OnPicture(const PictureInfo &picture, const uint8_t *data, size_t size) override {
        Current().Group(PictureGroup(picture, data, size));
    }

    void OnParagraphBreak() override {
        if (subdoc_) {
            EndSubdocParagraph();
            return;
        }
        WriteBodyParagraph();
    }

    void OnSubdocBegin(const SubdocInfo &info) override {
        if (subdoc_) OnSubdocEnd();
        subdoc_ = Subdoc{PartOf(info), {}, false};
        // A note's text opens with its own number, as word processors write it.
        if (subdoc_->part.kind == PartKind::kFootnote || subdoc_->part.kind == PartKind::kEndnote) {
            subdocPara_.Group(NoteMark(chars_, fonts_));
        }
    }

    void OnSubdocEnd() override {
        if (!subdoc_) return;
        // A header or footer without text (its code alone) empties its kind on those pages.
        const bool blank = !subdoc_->any && subdocPara_.empty();
        if (!subdocPara_.empty() || !subdoc_->any) EndSubdocParagraph();
        Subdoc done = std::move(*subdoc_);
        if (blank) done.text.clear();
        subdoc_.reset();
        if (done.part.kind == PartKind::kFootnote || done.part.kind == PartKind::kEndnote) {
            const char *kind = done.part.kind == PartKind::kEndnote ? "\\ftnalt" : "";
            body_.Group(NoteMark(chars_, fonts_) + "{\\footnote" + kind + done.text + "}");
            noteInParagraph_ = true;
        } else {
            sections_.Define(done.part, done.text, textOnPage_);
        }
    }

    void OnDamage(const Damage &damage) override { damage_ = damage.reason; }

    void OnDocumentEnd() override {
        if (subdoc_) OnSubdocEnd();
        if (!body_.empty() || para_.pageBreakBefore) WriteBodyParagraph();
        if (damage_) {
            // Where the document is damaged, in italics: the text before it is complete.
            Paragraph note(fonts_, runStarts_, false);
            CharFormat italic;
            italic.attributes = AttributeBit(kAttrItalic);
            const std::string text = "[The document is damaged here: " + *damage_ +
                                     ". The text before this point is complete.]";
            for (char c : text) note.Char(static_cast<unsigned char>(c), italic);
            WriteParagraph(note, ParaFormat{}, italic);
        }
        sections_.Finish();
        WriteDocument();
    }

private:
    Paragraph &Current() { return subdoc_ ? subdocPara_ : body_; }

    void EndSubdocParagraph() {
        Subdoc &s = *subdoc_;
        if (s.any) s.text += "\\par\n";
        s.text += subdocPara_.Finish(para_, chars_);
        s.any = true;
    }

    void WriteBodyParagraph() {
        WriteParagraph(body_, BodyFormat(), chars_);
        para_.pageBreakBefore = false;
        textOnPage_ = true;
    }

    void WriteParagraph(Paragraph &paragraph, const ParaFormat &format, const CharFormat &mark) {
        if (!paragraph.FinishInto(spool_, format, inForce_ ? &*inForce_ : nullptr, mark))
            spoolFailed_ = true;
        inForce_ = format;
        // After a note's group the next paragraph writes all its properties again, rather than
        // count on a reader restoring this one's at the group's end.
        if (noteInParagraph_) inForce_.reset();
        noteInParagraph_ = false;
    }

    // A hard page ends the paragraph before it; the next one starts the new page, or a new
    // section when headers or footers change there.
    void HardPage() {
        if (subdoc_) {
            if (!subdocPara_.empty()) EndSubdocParagraph();
            return;
        }
        if (!body_.empty()) WriteBodyParagraph();
        if (sections_.PageBreak()) {
            spool_.Append("\\sect\\sectd" + SectionProps() + SectionParts(sections_.Current()) +
                          "\n");
            inForce_.reset();  // a new section starts from \\pard
            para_.pageBreakBefore = false;
        } else {
            para_.pageBreakBefore = true;
        }
        textOnPage_ = false;
    }

    // Headers and footers stand at the margins, the body inside them, as the document's word
    // processor printed them (RTF's default puts them half an inch from the paper's edge). Every
    // section states the paper and the margins again: a reader takes a section without them for
    // its own default page.
    std::string SectionProps() const {
        return "\\sbkpage\\pgwsxn" + std::to_string(kPaperWidthTwips) + "\\pghsxn" +
               std::to_string(kPaperHeightTwips) + "\\marglsxn" + std::to_string(page_.left) +
               "\\margrsxn" + std::to_string(page_.right) + "\\margtsxn" +
               std::to_string(page_.top) + "\\margbsxn" + std::to_string(page_.bottom) +
               "\\headery" + std::to_string(page_.top) + "\\footery" + std::to_string(page_.bottom);
    }

    std::string SectionParts(const PageSections::Slots &slots) const {
        struct Destination {
            PartKind kind;
            PageSide side;
            const char *name;
        };
        static const Destination kEvery[] = {
            {PartKind::kHeader, PageSide::kEvery, "header"},
            {PartKind::kFooter, PageSide::kEvery, "footer"},
        };
        static const Destination kFacing[] = {
            {PartKind::kHeader, PageSide::kLeft, "headerl"},
            {PartKind::kHeader, PageSide::kRight, "headerr"},
            {PartKind::kFooter, PageSide::kLeft, "footerl"},
            {PartKind::kFooter, PageSide::kRight, "footerr"},
        };
        std::string out;
        const auto write = [&](const Destination &d) {
            const std::string text = PageSections::Text(slots, d.kind, d.side, "\\par\n");
            if (!text.empty()) out += std::string("{\\") + d.name + text + "}\n";
        };
        if (facing_ || PageSections::HasSides(slots)) {
            for (const Destination &d : kFacing) write(d);
        } else {
            for (const Destination &d : kEvery) write(d);
        }
        return out;
    }

    // The rule between the text of a page and its footnotes, as the word processor prints it.
    static constexpr const char *kFootnoteSeparator = "{\\*\\ftnsep\\chftnsep\\par}\n";

    void WriteDocument() {
        facing_ = sections_.FacingPages();
        std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        if (!fonts_.count(0)) head += FontTableEntry(0, kDefaultFaceName, kFontFamilyText);
        head += fontTable_ + "}\n{\\*\\generator mwp1;}";
        if (!options_.title.empty()) head += "{\\info{\\title " + RtfText(options_.title) + "}}";
        head += "\n\\paperw" + std::to_string(kPaperWidthTwips) + "\\paperh" +
                std::to_string(kPaperHeightTwips) + "\\margl" + std::to_string(page_.left) +
                "\\margr" + std::to_string(page_.right) + "\\margt" + std::to_string(page_.top) +
                "\\margb" + std::to_string(page_.bottom) + (facing_ ? "\\facingp" : "") +
                "\\ftnbj\\aenddoc\\aftnnar\\deftab720\n" + kFootnoteSeparator + "\\sectd" +
                SectionProps() + SectionParts(sections_.Sections().front()) + "\n";
        out_ << head;
        if (!spool_.CopyTo(out_) || spoolFailed_) out_.setstate(std::ios::failbit);
        out_ << "}\n";
        out_.flush();
    }

    std::ostream &out_;
    RtfOptions options_;
    std::map<uint32_t, bool> fonts_;
    std::string fontTable_;
    RunStarts runStarts_;
    Paragraph body_, subdocPara_;
    std::optional<Subdoc> subdoc_;
    Spool spool_;
    bool spoolFailed_ = false;
    std::optional<ParaFormat> inForce_;  // the paragraph properties the body last wrote
    bool noteInParagraph_ = false;       // the paragraph being written holds a note's group
    PageSections sections_;
    bool textOnPage_ = false;
    bool facing_ = false;
    std::optional<std::string> damage_;
};

}  // namespace

uint8_t Windows1252Of(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
    for (const Cp1252High &h : kCp1252High) {
        if (h.cp == cp) return h.byte;
    }
    return 0;
}

std::unique_ptr<DocumentSink> MakeRtfRenderer(std::ostream &out, const RtfOptions &options) {
    return std::make_unique<RtfRenderer>(out, options);
}

}  // namespace mwp1::host
