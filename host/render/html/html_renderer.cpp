#include "host/render/html/html_renderer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "host/pict/svg_picture.h"
#include "host/render/font_looks.h"
#include "host/render/formatted_sink.h"
#include "host/render/html/html_buffer.h"
#include "host/render/html/html_paragraph.h"
#include "host/render/html/html_stylesheet.h"
#include "host/text/symbol_faces.h"
#include "host/text/xml_escape.h"

namespace mwp1::host {
namespace {

using html::Advance;
using html::CharState;
using html::Face;
using html::Paragraph;
using html::ParaState;

constexpr int32_t kPaperWidthTwips = 12240;  // US Letter, 8.5 in

// A picture where it stands: its drawing as inline SVG at the document's size, labelled for
// readers that do not show it.
std::string PictureHtml(const PictureInfo &picture, const uint8_t *data, size_t size) {
    const std::string label = "picture " + std::to_string(picture.number) + ": " +
                              std::to_string(picture.widthPoints) + " x " +
                              std::to_string(picture.heightPoints) + " pt";
    return "<span class=\"picture\" role=\"img\" aria-label=\"" + label + "\">" +
           pict::PictToSvg(data, size, picture.widthPoints, picture.heightPoints,
                           "pict" + std::to_string(picture.number) + "-") +
           "</span>";
}

// A page shows a header or footer whose pages include it; the first page is odd.
bool ShowsOn(uint8_t pages, int pageNumber) {
    if (pages & kPagesEvery) return true;
    return (pageNumber % 2 == 1) ? (pages & kPagesOdd) != 0 : (pages & kPagesEven) != 0;
}

// The four headers and footers that can be in force at once, in the order a page shows them.
int SlotOf(const SubdocInfo &info) {
    const int letter = info.letter == 'B' ? 1 : 0;
    return (info.kind == SubdocKind::kFooter ? 2 : 0) + letter;
}

class HtmlRenderer : public DocumentSink {
public:
    HtmlRenderer(std::ostream &out, HtmlOptions options) : out_(out), options_(std::move(options)) {
        NoteFace();
    }

    void OnFontTable(const std::vector<FontEntry> &fonts) override {
        for (const FontEntry &f : fonts) {
            const std::string cls = "f" + std::to_string(f.number);
            Face &face = faces_[f.number];
            face.cls = cls;
            fontCss_ += html::FontRule(cls, f.name, f.family);
            face.monospace = LookOfFont(f.name, f.family) == FontLook::kMono;
            face.encoding = EncodingOfFace(f.name);
        }
        NoteFace();
    }

    void OnPageMargins(const PageMargins &margins) override { margins_ = margins; }
    void OnMargins(int32_t left, int32_t right) override {
        bodyShiftLeft_ = left - margins_.leftTwips;
        bodyShiftRight_ = right - margins_.rightTwips;
    }

    void OnChar(uint8_t c) override { OnChars(&c, 1); }
    void OnChars(const uint8_t *c, size_t n) override { Current().Chars(c, n, chars_, *face_); }

    void OnSpecial(uint32_t code) override {
        switch (code) {
        case kSpecialTab: Current().Tab(); break;
        case kSpecialSoftHyphen:
            Current().Entity("&shy;", chars_, *face_, Advance::kSoftHyphen);
            break;
        case kSpecialHardSpace:
            Current().Entity("&nbsp;", chars_, *face_, Advance::kHardSpace);
            break;
        case kSpecialHyphen: {
            const uint8_t hyphen = '-';
            OnChars(&hyphen, 1);
            break;
        }
        case kSpecialHardPage: PageBreak(); break;
        default: break;  // hyphenation cancel and field markers show nothing
        }
    }

    void OnPicture(const PictureInfo &picture, const uint8_t *data, size_t size) override {
        Current().Inline(PictureHtml(picture, data, size));
    }

    void OnParagraphBreak() override {
        if (inNote_) {
            WriteNoteParagraph();
            return;
        }
        OpenPage();
        WriteBodyParagraph();
        FlushBody();
    }

    void OnCharHeight(uint32_t halfPoints) override { chars_.halfPoints = halfPoints; }
    void OnFont(uint32_t number) override {
        chars_.font = number;
        NoteFace();
    }
    void OnAttribute(uint32_t attribute, bool on) override {
        if (on) chars_.attributes |= html::Bit(attribute);
        else chars_.attributes &= ~html::Bit(attribute);
    }

    void OnLineSpacing(uint32_t mode, uint32_t pitch) override {
        para_.spacingMode = mode;
        para_.pitch = pitch;
    }
    void OnAlignment(uint32_t value) override { para_.alignment = value; }
    void OnIndents(int32_t l, int32_t r, int32_t f) override {
        para_.left = l;
        para_.right = r;
        para_.firstLine = f;
    }
    void OnTabStops(const std::vector<TabStop> &stops) override {
        para_.tabs = stops;
        std::stable_sort(para_.tabs.begin(), para_.tabs.end(),
                         [](const TabStop &a, const TabStop &b) {
                             return a.position < b.position;
                         });
    }

    void OnSubdocBegin(const SubdocInfo &info) override {
        if (inNote_) EndNote();
        if (info.kind != SubdocKind::kHeader && info.kind != SubdocKind::kFooter) {
            const std::string n = std::to_string(info.number);
            const bool endnote = info.kind == SubdocKind::kEndnote;
            body_.Inline(std::string("<sup class=\"note-ref") + (endnote ? " endnote-ref" : "") +
                         "\"><a href=\"#note-" + n + "\" id=\"ref-" + n + "\" title=\"" +
                         SubdocLabel(info) + "\">" + MarkLabel(info) + "</a></sup>");
        }
        current_ = Note{info, {}};
        inNote_ = true;
    }

    void OnSubdocEnd() override { EndNote(); }

    void OnDamage(const Damage &damage) override { damage_ = damage; }

    void OnDocumentEnd() override {
        if (inNote_) EndNote();
        if (!body_.empty()) {
            OpenPage();
            WriteBodyParagraph();
        }
        if (damage_) {
            OpenPage();
            pending_ += "<p class=\"damaged\" role=\"note\">The document is damaged here: ";
            AppendXmlText(pending_, damage_->reason, XmlQuotes::kDouble);
            pending_ += ". The text before this point is complete.</p>\n";
        }
        if (pageCount_ == 0 || !endnotes_.Empty()) OpenPage();
        ClosePage(true);
        if (!headWritten_) WriteHead();
        pending_ += "</main>\n</body>\n</html>\n";
        FlushBody();
        WritePending();
        ended_ = true;
        out_.flush();
    }

    // The conversation ends with OnDocumentEnd; without it, what the body had given the stream
    // by the last paragraph is written all the same.
    ~HtmlRenderer() override {
        if (!ended_ && flushed_ > 0)
            out_.write(pending_.data(), static_cast<std::streamsize>(flushed_));
    }

private:
    struct Note {
        SubdocInfo info;
        std::string html;
    };
    struct Running {
        uint8_t pages = 0;
        std::string label;
        std::string html;
    };

    // What a note's marker and mark show: its number (footnotes and endnotes each count their
    // own; the title and the section tell which), a sub-document of unknown kind its place.
    static std::string MarkLabel(const SubdocInfo &info) {
        if (info.kind == SubdocKind::kFootnote || info.kind == SubdocKind::kEndnote) {
            return std::to_string(info.noteNumber);
        }
        return "*" + std::to_string(info.number);
    }

    Paragraph &Current() { return inNote_ ? note_ : body_; }
    int32_t TextWidth() const {
        return kPaperWidthTwips - margins_.leftTwips - margins_.rightTwips;
    }
    Note &note() { return current_; }

    // The body's paragraphs take the difference of a later margin code from the page's margins
    // as margins of their own.
    void WriteBodyParagraph() {
        body_.WriteTo(pending_, para_, TextWidth(), bodyShiftLeft_, bodyShiftRight_);
    }
    void WriteNoteParagraph() {
        note_.WriteTo(scratch_, para_, TextWidth());
        note().html.append(scratch_.data(), scratch_.size());
        scratch_.clear();
    }

    // The font in force as runs show it, looked up when the font or the table changes.
    void NoteFace() {
        static const Face kNotInTable;
        const auto it = faces_.find(chars_.font);
        face_ = it == faces_.end() ? &kNotInTable : &it->second;
    }

    void PageBreak() {
        if (inNote_) {
            if (!note_.empty()) WriteNoteParagraph();
            note().html += "<hr class=\"page-break\">\n";
            return;
        }
        OpenPage();
        if (!body_.empty()) WriteBodyParagraph();
        ClosePage(false);
        FlushBody();
    }

    void EndNote() {
        if (!inNote_) return;
        if (!note_.empty()) WriteNoteParagraph();
        inNote_ = false;
        Note done = std::move(current_);
        switch (done.info.kind) {
        case SubdocKind::kHeader:
        case SubdocKind::kFooter: {
            // A header or footer is in force from the next page that begins; one that is
            // discontinued takes its slot away.
            std::optional<Running> &slot = running_[SlotOf(done.info)];
            if (done.info.pages == 0) {
                slot.reset();
            } else {
                slot = Running{done.info.pages, SubdocLabel(done.info), std::move(done.html)};
            }
            break;
        }
        case SubdocKind::kEndnote: endnotes_.Append(NoteHtml(done)); break;
        default: footnotes_.Append(NoteHtml(done)); break;
        }
    }

    void WriteRunning(int from, const char *element, const char *cls) {
        std::string inner;
        for (int slot = from; slot < from + 2; ++slot) {
            const std::optional<Running> &r = running_[slot];
            if (!r || !ShowsOn(r->pages, pageCount_)) continue;
            inner += "<div class=\"running\" title=\"" + r->label + "\">\n" + r->html + "</div>\n";
        }
        if (inner.empty()) return;
        pending_ += std::string("<") + element + " class=\"" + cls + "\">\n" + inner + "</" +
                    element + ">\n";
    }

    static std::string NoteHtml(const Note &note) {
        const std::string n = std::to_string(note.info.number);
        return "<div class=\"note\" id=\"note-" + n +
               "\"><div class=\"note-mark\"><a href=\"#ref-" + n + "\" title=\"" +
               SubdocLabel(note.info) + ": back to the text\">" + MarkLabel(note.info) +
               "</a></div><div class=\"note-body\">\n" + note.html + "</div></div>\n";
    }

    // The notes waiting in `notes`, written to the stream after what the body gave it (the
    // head first); the spool is emptied for the next page.
    void WriteNotes(Spool &notes) {
        if (!headWritten_) WriteHead();
        WritePending();
        notes.CopyTo(out_);
        notes.Clear();
    }

    // A page of the document: the sheet, with the headers in force at its top. Opened when its
    // first text is written, so that header codes standing before that text head it.
    void OpenPage() {
        if (pageOpen_) return;
        pageOpen_ = true;
        ++pageCount_;
        pending_ += "<div class=\"page\" id=\"page-" + std::to_string(pageCount_) + "\">\n";
        WriteRunning(0, "header", "page-header");
        pending_ += "<article class=\"page-text\">\n";
    }

    // Its foot: the endnotes on the last page, the footnotes of the page, the footers in force.
    void ClosePage(bool last) {
        if (!pageOpen_) return;
        pageOpen_ = false;
        pending_ += "</article>\n";
        if (last && !endnotes_.Empty()) {
            pending_ += "<section class=\"endnotes\" aria-label=\"Endnotes\">\n<h2>Endnotes</h2>\n";
            WriteNotes(endnotes_);
            pending_ += "</section>\n";
        }
        if (!footnotes_.Empty()) {
            pending_ += "<aside class=\"footnotes\" aria-label=\"Footnotes\">\n";
            WriteNotes(footnotes_);
            pending_ += "</aside>\n";
        }
        WriteRunning(2, "footer", "page-footer");
        pending_ += "</div>\n";
    }

    void WriteHead() {
        std::string head =
            "<!DOCTYPE html>\n<html lang=\"und\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"mwp1\">\n";
        for (const auto &[key, value] : options_.meta) {
            head += "<meta name=\"";
            AppendXmlText(head, key, XmlQuotes::kDouble);
            head += "\" content=\"";
            AppendXmlText(head, value, XmlQuotes::kDouble);
            head += "\">\n";
        }
        head += "<title>";
        AppendXmlText(head, options_.title, XmlQuotes::kDouble);
        head += "</title>\n<style>\n";
        html::AppendStylesheet(head, margins_, fontCss_);
        head += "</style>\n</head>\n<body>\n<main class=\"document\">\n";
        out_ << head;
        headWritten_ = true;
    }

    // The body is given to the stream paragraph by paragraph, the head first, once the font
    // table is known; it is written in batches of kOutputBatch bytes or more, straight from the
    // buffer.
    void FlushBody() {
        if (inNote_) return;
        if (!headWritten_) WriteHead();
        flushed_ = pending_.size();
        if (flushed_ >= kOutputBatch) WritePending();
    }
    void WritePending() {
        out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        pending_.clear();
        flushed_ = 0;
    }
    static constexpr size_t kOutputBatch = 64 * 1024;

    // The start of a long body paragraph, written where it stands: after what `out` (the body
    // waiting to be written) holds, which goes to the stream first, the head before it.
    void WriteSpooled(HtmlBuffer &out, Spool &spool) {
        if (!headWritten_) WriteHead();
        out_.write(out.data(), static_cast<std::streamsize>(out.size()));
        out.clear();
        flushed_ = 0;
        spool.CopyTo(out_);
    }

    std::ostream &out_;
    HtmlOptions options_;
    std::map<uint32_t, Face> faces_;  // the font table's, by number
    std::string fontCss_;
    PageMargins margins_;
    int32_t bodyShiftLeft_ = 0, bodyShiftRight_ = 0;  // margins in force less the page's
    CharState chars_;
    const Face *face_ = nullptr;  // of chars_.font (NoteFace)
    ParaState para_;
    Paragraph body_{[this](HtmlBuffer &out, Spool &spool) { WriteSpooled(out, spool); }};
    Paragraph note_;
    HtmlBuffer pending_{kOutputBatch + 16 * 1024};  // the body given to the stream, not yet written
    size_t flushed_ = 0;                            // how much of it the stream has been given
    bool ended_ = false;
    HtmlBuffer scratch_;  // a note's paragraph
    Note current_;
    bool inNote_ = false;
    std::optional<Running> running_[4];  // header A, header B, footer A, footer B
    // The notes wait in spools (memory, then a temporary file), however many there are.
    Spool footnotes_;  // of the page being written
    Spool endnotes_;   // of the whole document
    bool pageOpen_ = false;
    int pageCount_ = 0;
    bool headWritten_ = false;
    std::optional<Damage> damage_;
};

}  // namespace

std::unique_ptr<DocumentSink> MakeHtmlRenderer(std::ostream &out, const HtmlOptions &options) {
    return std::make_unique<HtmlRenderer>(out, options);
}

}  // namespace mwp1::host
