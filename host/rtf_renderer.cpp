#include "host/rtf_renderer.h"

#include <map>
#include <optional>
#include <vector>

#include "host/font_looks.h"
#include "host/formatted_sink.h"
#include "host/meanings.h"
#include "host/utf8.h"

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

std::string ParaProps(const ParaFormat &p) {
    std::string s = "\\pard";
    switch (p.alignment) {
    case kAlignCentre: s += "\\qc"; break;
    case kAlignRight: s += "\\qr"; break;
    case kAlignJustified: s += "\\qj"; break;
    default: s += "\\ql"; break;
    }
    if (p.left) s += "\\li" + std::to_string(p.left);
    if (p.right) s += "\\ri" + std::to_string(p.right);
    if (p.firstLine != p.left) s += "\\fi" + std::to_string(p.firstLine - p.left);
    if (p.HasLineSpacing()) {
        const std::string pitch = std::to_string(p.pitch);
        s += (p.spacingMode == kSpacingExact ? "\\sl-" : "\\sl") + pitch + "\\slmult0";
    }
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

// ---- A paragraph under construction ----------------------------------------------------------

class Paragraph {
public:
    explicit Paragraph(const std::map<uint32_t, bool> &fonts) : fonts_(fonts) {}

    bool empty() const { return text_.empty(); }

    void Char(char32_t cp, const CharFormat &f) {
        Run(f);
        AppendRtfChar(text_, cp);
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

private:
    void Run(const CharFormat &f) {
        if (open_ && written_ == f) return;
        Close();
        text_ += "{" + CharProps(f, fonts_) + " ";
        written_ = f;
        open_ = true;
    }
    void Close() {
        if (open_) text_ += "}";
        open_ = false;
    }

    const std::map<uint32_t, bool> &fonts_;
    std::string text_;
    CharFormat written_;
    bool open_ = false;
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
        : out_(out), options_(std::move(options)), body_(fonts_), subdocPara_(fonts_) {}

    void OnFontTable(const std::vector<FontEntry> &fonts) override {
        NoteFaces(fonts);
        for (const FontEntry &f : fonts) {
            if (fonts_.count(f.number)) continue;
            fonts_[f.number] = true;
            fontTable_ += FontTableEntry(f.number, f.name, f.family);
        }
    }

    void OnChar(uint8_t c) override { Current().Char(Character(c), chars_); }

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
            Paragraph note(fonts_);
            CharFormat italic;
            italic.attributes = AttributeBit(kAttrItalic);
            const std::string text = "[The document is damaged here: " + *damage_ +
                                     ". The text before this point is complete.]";
            for (char c : text) note.Char(static_cast<unsigned char>(c), italic);
            spool_.Append(note.Finish(ParaFormat{}, italic) + "\\par\n");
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
        spool_.Append(body_.Finish(BodyFormat(), chars_) + "\\par\n");
        para_.pageBreakBefore = false;
        textOnPage_ = true;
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
        spool_.CopyTo(out_);
        out_ << "}\n";
        out_.flush();
    }

    std::ostream &out_;
    RtfOptions options_;
    std::map<uint32_t, bool> fonts_;
    std::string fontTable_;
    Paragraph body_, subdocPara_;
    std::optional<Subdoc> subdoc_;
    Spool spool_;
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
