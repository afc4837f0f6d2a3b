#include "host/text_renderer.h"

#include <cstdio>
#include <string>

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

    ~TextRenderer() override {
        if (notes_) std::fclose(notes_);
    }

    void OnSubdocBegin(const SubdocInfo &info) override {
        EndNote();
        marker_ = "[" + std::to_string(info.number) + "]";
        label_ = KindLabel(info.kind);
        body_ += marker_;
        inNote_ = true;
    }

    void OnSubdocEnd() override { EndNote(); }

    void OnDocumentEnd() override {
        EndNote();
        Flush();
        if (lastBodyChar_ != '\0' && lastBodyChar_ != '\n') out_ << '\n';
        if (notes_ || !spilled_.empty()) out_ << '\n';
        if (notes_) {
            std::rewind(notes_);
            char chunk[8192];
            for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, notes_)) > 0;) {
                out_.write(chunk, static_cast<std::streamsize>(n));
            }
        }
        out_ << spilled_;
        out_.flush();
    }

private:
    std::string &Target() {
        if (inNote_) return note_;
        if (body_.size() >= kChunk) Flush();
        return body_;
    }

    // The body goes out as it comes; finished notes wait in memory up to kChunk bytes and then
    // in a temporary file, so a long document with many notes needs no more memory than one note.
    void Flush() {
        if (body_.empty()) return;
        lastBodyChar_ = body_.back();
        out_.write(body_.data(), static_cast<std::streamsize>(body_.size()));
        body_.clear();
    }

    void EndNote() {
        if (!inNote_) return;
        inNote_ = false;
        while (!note_.empty() && (note_.back() == '\n' || note_.back() == '\f')) note_.pop_back();
        const std::string indent(marker_.size() + 1, ' ');
        std::string block = marker_ + " " + label_;
        for (char c : note_) {
            block.push_back(c);
            if (c == '\n') block += indent;  // continuation lines line up under the text
        }
        block.push_back('\n');
        note_.clear();
        spilled_ += block;
        if (spilled_.size() >= kChunk) {
            if (!notes_) notes_ = std::tmpfile();
            if (notes_) {
                std::fwrite(spilled_.data(), 1, spilled_.size(), notes_);
                spilled_.clear();
            }
        }
    }

    static constexpr size_t kChunk = 1 << 16;

    std::ostream &out_;
    std::string body_;
    char lastBodyChar_ = '\0';
    bool inNote_ = false;
    std::string marker_;
    const char *label_ = "";
    std::string note_;     // the note being read
    std::string spilled_;  // finished notes not yet in the temporary file
    std::FILE *notes_ = nullptr;
};

}  // namespace

std::unique_ptr<DocumentSink> MakeTextRenderer(std::ostream &out) {
    return std::make_unique<TextRenderer>(out);
}

}  // namespace mwp1::host
