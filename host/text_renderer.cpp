#include "host/text_renderer.h"

#include <string>
#include <vector>

#include "host/mac_roman.h"
#include "host/meanings.h"

namespace mwp1::host {
namespace {

const char *KindLabel(SubdocKind kind) {
    switch (kind) {
    case SubdocKind::kHeaderOrFooter: return "Header/footer: ";
    case SubdocKind::kFootnote: return "Footnote: ";
    default: return "";
    }
}

class TextRenderer : public DocumentSink {
public:
    explicit TextRenderer(std::ostream &out) : out_(out) {}

    void OnChar(uint8_t c) override { AppendMacRoman(Target(), c); }

    void OnSpecial(uint32_t code) override {
        switch (code) {
        case kSpecialTab: Target().push_back('\t'); break;
        case kSpecialHardPage: Target().push_back('\f'); break;
        case kSpecialHardSpace: AppendUtf8(Target(), 0x00A0); break;
        case kSpecialHyphen: Target().push_back('-'); break;
        default: break;  // soft hyphen, hyphenation cancel, field marks: nothing to show
        }
    }

    void OnParagraphBreak() override { Target().push_back('\n'); }

    void OnSubdocBegin(const SubdocInfo &info) override {
        const std::string marker = "[" + std::to_string(info.number) + "]";
        body_ += marker;
        notes_.push_back(Note{marker, KindLabel(info.kind), {}});
        inNote_ = true;
        Flush(false);
    }

    void OnSubdocEnd() override { inNote_ = false; }

    void OnDocumentEnd() override {
        inNote_ = false;
        if (!body_.empty()) lastBodyChar_ = body_.back();
        Flush(true);
        if (lastBodyChar_ != '\0' && lastBodyChar_ != '\n') out_ << '\n';
        if (!notes_.empty()) out_ << '\n';
        for (const Note &note : notes_) WriteNote(note);
        out_.flush();
    }

private:
    struct Note {
        std::string marker;
        const char *label;
        std::string text;
    };

    std::string &Target() {
        if (inNote_) return notes_.back().text;
        if (body_.size() >= 8192) Flush(false);
        return body_;
    }

    // The body goes out as it comes, so a long document needs no more memory than its notes.
    void Flush(bool) {
        if (body_.empty()) return;
        lastBodyChar_ = body_.back();
        out_.write(body_.data(), static_cast<std::streamsize>(body_.size()));
        body_.clear();
    }

    void WriteNote(const Note &note) {
        std::string text = note.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
        const std::string indent(note.marker.size() + 1, ' ');
        std::string block = note.marker + " " + note.label;
        for (char c : text) {
            block.push_back(c);
            if (c == '\n') block += indent;  // continuation lines line up under the text
        }
        out_ << block << '\n';
    }

    std::ostream &out_;
    std::string body_;
    char lastBodyChar_ = '\0';
    std::vector<Note> notes_;
    bool inNote_ = false;
};

}  // namespace

std::unique_ptr<DocumentSink> MakeTextRenderer(std::ostream &out) {
    return std::make_unique<TextRenderer>(out);
}

}  // namespace mwp1::host
