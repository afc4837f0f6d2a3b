#include "host/render/text_renderer.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "host/text/mac_roman.h"
#include "host/convert/meanings.h"
#include "host/text/symbol_faces.h"
#include "host/source/temporary_file.h"

namespace mwp1::host {
namespace {

// Where a note stands, its marker: footnotes by their number, endnotes by theirs after an E
// (the two series are numbered apart). Headers and footers stand at no point of the text.
std::string Marker(const SubdocInfo &info) {
    switch (info.kind) {
    case SubdocKind::kFootnote: return "[" + std::to_string(info.noteNumber) + "]";
    case SubdocKind::kEndnote: return "[E" + std::to_string(info.noteNumber) + "]";
    case SubdocKind::kHeader:
    case SubdocKind::kFooter: return "";
    case SubdocKind::kUnknown: break;
    }
    return "[*" + std::to_string(info.number) + "]";
}

// The note's block after the body begins so: "[1] Footnote: ", "Header A, every page: ".
std::string BlockStart(const SubdocInfo &info, const std::string &marker) {
    switch (info.kind) {
    case SubdocKind::kFootnote:
    case SubdocKind::kEndnote: {
        const char *kind = info.kind == SubdocKind::kFootnote ? " Footnote" : " Endnote";
        return marker + kind + (info.within.empty() ? "" : " in " + info.within) + ": ";
    }
    case SubdocKind::kHeader:
    case SubdocKind::kFooter: return SubdocLabel(info) + ": ";
    case SubdocKind::kUnknown: break;
    }
    return marker + " Note: ";
}

class TextRenderer : public DocumentSink {
public:
    explicit TextRenderer(std::ostream &out) : out_(out) {}

    // Text in Symbol or Zapf Dingbats is read in that face's encoding.
    void OnFontTable(const std::vector<FontEntry> &fonts) override {
        for (const FontEntry &f : fonts) encodings_[f.number] = EncodingOfFace(f.name);
    }
    void OnFont(uint32_t number) override {
        const auto it = encodings_.find(number);
        encoding_ = it == encodings_.end() ? FaceEncoding::kMacRoman : it->second;
    }

    void OnChar(uint8_t c) override { OnChars(&c, 1); }
    // Control bytes (possible through the character code) would end lines or move the cursor
    // where the document has none of that: they are shown as their Control Pictures, as in HTML.
    void OnChars(const uint8_t *c, size_t n) override {
        std::string &out = Target();
        if (!HasControl(c, n)) {
            AppendRunInFace(out, c, n, encoding_);
            return;
        }
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!IsControl(c[i])) continue;
            AppendRunInFace(out, c + start, i - start, encoding_);
            AppendUtf8(out, c[i] == 0x7F ? 0x2421 : 0x2400 + c[i]);
            start = i + 1;
        }
        AppendRunInFace(out, c + start, n - start, encoding_);
    }

    void OnSpecial(uint32_t code) override {
        switch (code) {
        case kSpecialTab: Target().push_back('\t'); break;
        case kSpecialHardPage: Target().push_back('\f'); break;
        case kSpecialHardSpace: AppendUtf8(Target(), 0x00A0); break;
        case kSpecialHyphen: AppendInFace(Target(), '-', encoding_); break;  // Symbol: minus
        default: break;  // soft hyphen, hyphenation cancel, field marks: nothing to show
        }
    }

    void OnParagraphBreak() override { Target().push_back('\n'); }
    void OnPicture(const PictureInfo &picture, const uint8_t *, size_t) override {
        Target() += PictureLine(picture);
    }
    // Text keeps no alignment: the code that centres or right-aligns the line it stands in stays
    // a tab between the words around it.
    void OnAlignedAfterText() override { Target().push_back('\t'); }

    // Plain text shows no sizes, attributes, alignment, indents, spacing, tab stops or margins.
    bool LaysOutFormatting() const override { return false; }

    ~TextRenderer() override {
        if (notes_) std::fclose(notes_);
    }

    void OnSubdocBegin(const SubdocInfo &info) override {
        EndNote();
        const std::string marker = Marker(info);
        blockStart_ = BlockStart(info, marker);
        if (info.within.empty()) Target() += marker;  // a note in a header stands in no body text
        inNote_ = true;
    }

    void OnSubdocEnd() override { EndNote(); }

    // The mark goes where the text stops: after the body, before the notes.
    void OnDamage(const Damage &damage) override {
        damage_ = "[The document is damaged here: " + damage.reason +
                  ". The text before this point is complete.]\n";
    }

    void OnDocumentEnd() override {
        EndNote();
        Flush();
        if (lastBodyChar_ != '\0' && lastBodyChar_ != '\n') out_ << '\n';
        out_ << damage_;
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
    // Whether a run holds a byte below 0x20 or a 0x7F: a pass without branches, eight bytes at a
    // time (a byte below 0x20 borrows in x - 0x20..., a 0x7F is a zero byte of x ^ 0x7F...).
    static bool HasControl(const uint8_t *c, size_t n) {
        constexpr uint64_t kOnes = 0x0101010101010101u, kTop = 0x8080808080808080u;
        uint64_t found = 0;
        size_t i = 0;
        for (; n - i >= 8; i += 8) {
            uint64_t x;
            std::memcpy(&x, c + i, sizeof x);
            const uint64_t del = x ^ (kOnes * 0x7F);
            found |= ((x - kOnes * 0x20) & ~x) | ((del - kOnes) & ~del);
        }
        uint32_t tail = 0;
        for (; i < n; ++i) tail |= (c[i] - 0x20u) | ((c[i] ^ 0x7Fu) - 1u);
        return (found & kTop) != 0 || (tail & 0x80000000u) != 0;
    }
    bool IsControl(uint8_t c) const {
        return c < 0x20 || (c == 0x7F && FaceToUnicode(c, encoding_) == 0x7F);
    }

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
        const std::string indent(blockStart_.find(' ') + 1, ' ');
        std::string block = blockStart_;
        for (char c : note_) {
            block.push_back(c);
            if (c == '\n') block += indent;  // continuation lines line up under the text
        }
        block.push_back('\n');
        note_.clear();
        spilled_ += block;
        if (spilled_.size() >= kChunk) {
            if (!notes_) notes_ = OpenNamelessStream();
            if (notes_) {
                std::fwrite(spilled_.data(), 1, spilled_.size(), notes_);
                spilled_.clear();
            }
        }
    }

    static constexpr size_t kChunk = 1 << 16;

    std::map<uint32_t, FaceEncoding> encodings_;  // by font number
    FaceEncoding encoding_ = FaceEncoding::kMacRoman;
    std::ostream &out_;
    std::string body_;
    char lastBodyChar_ = '\0';
    bool inNote_ = false;
    std::string blockStart_;
    std::string damage_;
    std::string note_;     // the note being read
    std::string spilled_;  // finished notes not yet in the temporary file
    std::FILE *notes_ = nullptr;
};

}  // namespace

std::string PictureLine(const PictureInfo &picture) {
    return "[picture " + std::to_string(picture.number) + ": " +
           std::to_string(picture.widthPoints) + " x " + std::to_string(picture.heightPoints) +
           " pt]";
}

std::unique_ptr<DocumentSink> MakeTextRenderer(std::ostream &out) {
    return std::make_unique<TextRenderer>(out);
}

}  // namespace mwp1::host
