#include "host/render/odt_writer.h"

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/render/font_looks.h"
#include "host/render/formatted_sink.h"
#include "host/text/mac_roman.h"
#include "host/convert/meanings.h"
#include "host/source/temporary_file.h"
#include "host/pict/pict_reader.h"
#include "host/pict/svg_picture.h"
#include "host/text/utf8.h"
#include "host/text/xml_escape.h"

namespace mwp1::host {
namespace {

constexpr const char *kMimeType = "application/vnd.oasis.opendocument.text";
constexpr const char *kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " office:version=\"1.3\"";

// A fixed time for the package's entries (2000-01-01), so that a document converts to the same
// bytes on every run.
constexpr time_t kEntryTime = 946684800;
// The pictures' external attributes: a regular file (0100000) that its owner may write and all
// may read (0644), in the high half. Without them libzip takes those of the temporary file the
// pictures are kept in, which follow the process's umask. (libzip's own default, 0666, cannot
// be set: it takes that value for "unchanged" and asks the file.)
constexpr zip_uint32_t kPictureAttributes = 0100644u << 16;

// The code points of UTF-8 text that the host wrote itself (a damage message).
std::u32string Utf32Of(const std::string &utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Twips as points with at most two decimals and no trailing zeros ("12pt", "10.5pt", "-0.35pt"):
// a twip is five hundredths of a point, so the figure is exact in whole hundredths.
void AppendPoints(std::string &out, int64_t twips) {
    static_assert(kTwipsPerPoint == 20, "a twip is five hundredths of a point");
    const int64_t hundredths = twips * 5;
    const uint64_t magnitude = static_cast<uint64_t>(hundredths < 0 ? -hundredths : hundredths);
    char digits[24];
    char *const end = digits + sizeof digits;
    char *first = end;
    uint64_t whole = magnitude / 100;
    do {
        *--first = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (hundredths < 0) out += '-';
    out.append(first, static_cast<size_t>(end - first));
    if (const uint64_t rest = magnitude % 100) {
        out += '.';
        out += static_cast<char>('0' + rest / 10);
        if (rest % 10) out += static_cast<char>('0' + rest % 10);
    }
    out += "pt";
}
std::string Pt(int64_t twips) {
    std::string s;
    AppendPoints(s, twips);
    return s;
}

std::string Attr(const char *name, const std::string &value) {
    std::string out = std::string(" ") + name + "=\"";
    AppendXmlEscaped(out, value);
    return out + "\"";
}

// One character of the text as XML element text.
void AppendOdtChar(std::string &out, char32_t cp) {
    const std::string_view entity = XmlEntity(cp, XmlQuotes::kNone);
    if (entity.empty()) {
        AppendUtf8(out, cp);
    } else {
        out += entity;
    }
}

// The bytes of the text as element text, a space as itself (IsSpace tells it apart: spaces
// are white space that OpenDocument collapses).
const ByteTexts &OdtByteTexts(FaceEncoding encoding) {
    static const std::array<ByteTexts, 3> tables = MakeByteTextsWithSpaces(AppendOdtChar);
    return tables[static_cast<size_t>(encoding)];
}

bool IsSpace(const ByteTexts &table, uint8_t byte) {
    return table[byte].size == 1 && table[byte].text[0] == ' ';
}

// ---- Fonts ---------------------------------------------------------------------------------

const char *GenericFamily(FontLook look) {
    switch (look) {
    case FontLook::kSerif: return "roman";
    case FontLook::kSans: return "swiss";
    case FontLook::kMono: return "modern";
    case FontLook::kScript: return "script";
    case FontLook::kSymbol: return "decorative";
    }
    return "roman";
}

std::string FontFace(const std::string &name, uint32_t family) {
    const FontLook look = LookOfFont(name, family);
    return "<style:font-face" + Attr("style:name", name) +
           Attr("svg:font-family", "'" + name + "'") +
           Attr("style:font-family-generic", GenericFamily(look)) +
           Attr("style:font-pitch", look == FontLook::kMono ? "fixed" : "variable") + "/>";
}

// ---- Styles --------------------------------------------------------------------------------

std::string TextProperties(const CharFormat &f, const std::string &face) {
    std::string s = "<style:text-properties" + Attr("style:font-name", face);
    const uint32_t half = f.halfPoints ? f.halfPoints : kDefaultHalfPoints;
    s += Attr("fo:font-size", ShortNumber(half / 2.0) + "pt");
    if (f.Has(kAttrBold)) s += Attr("fo:font-weight", "bold");
    if (f.Has(kAttrItalic)) s += Attr("fo:font-style", "italic");
    if (const uint32_t underline = f.Underline()) {
        s += Attr("style:text-underline-style", "solid") +
             Attr("style:text-underline-width", "auto") +
             Attr("style:text-underline-color", "font-color");
        if (underline == kAttrDoubleUnderline) s += Attr("style:text-underline-type", "double");
        if (underline == kAttrWordUnderline)
            s += Attr("style:text-underline-mode", "skip-white-space");
    }
    if (f.Has(kAttrStrikeOut)) {
        s += Attr("style:text-line-through-style", "solid") +
             Attr("style:text-line-through-type", "single");
    }
    if (f.Has(kAttrOutline)) s += Attr("style:text-outline", "true");
    if (f.Has(kAttrShadow)) s += Attr("fo:text-shadow", "1pt 1pt");
    if (f.Has(kAttrSuperscript)) s += Attr("style:text-position", "super 58%");
    else if (f.Has(kAttrSubscript)) s += Attr("style:text-position", "sub 58%");
    return s + "/>";
}

// An attribute whose value needs no escaping (a number, a fixed word), appended in place: the
// paragraph styles are most of a formatted document's markup.
// Names and values as string_views: a literal's length is known where the call is inlined, so
// a formatted document's tens of thousands of styles measure none of them at run time.
void AppendAttr(std::string &out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}
void AppendPt(std::string &out, std::string_view name, int64_t twips) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendPoints(out, twips);
    out += '"';
}

void AppendTabStops(std::string &s, const ParaFormat &p) {
    s += "<style:tab-stops>";
    for (const TabStop &t : p.tabs) {
        s += "<style:tab-stop";
        AppendPt(s, "style:position", t.position - p.left);
        switch (KnownTabType(t.type)) {
        case kTabCentre: AppendAttr(s, "style:type", "center"); break;
        case kTabRight: AppendAttr(s, "style:type", "right"); break;
        case kTabAligned: {
            std::string c;
            AppendMacRoman(c, t.alignChar > 0x20 && t.alignChar < 0x100
                                  ? static_cast<uint8_t>(t.alignChar)
                                  : '.');
            AppendAttr(s, "style:type", "char");
            s += Attr("style:char", c);
            break;
        }
        default: break;
        }
        if (t.leaderChar == kLeaderDot) {
            AppendAttr(s, "style:leader-style", "dotted");
            AppendAttr(s, "style:leader-text", ".");
        }
        s += "/>";
    }
    s += "</style:tab-stops>";
}

void AppendParagraphProperties(std::string &s, const ParaFormat &p) {
    s += "<style:paragraph-properties";
    switch (p.alignment) {
    case kAlignCentre: AppendAttr(s, "fo:text-align", "center"); break;
    case kAlignRight: AppendAttr(s, "fo:text-align", "end"); break;
    case kAlignJustified: AppendAttr(s, "fo:text-align", "justify"); break;
    default: AppendAttr(s, "fo:text-align", "start"); break;
    }
    AppendPt(s, "fo:margin-left", p.left);
    AppendPt(s, "fo:margin-right", p.right);
    AppendPt(s, "fo:text-indent", p.firstLine - p.left);
    if (p.HasLineSpacing()) {
        AppendPt(s,
                 p.spacingMode == kSpacingExact ? "fo:line-height" : "style:line-height-at-least",
                 p.pitch);
    }
    if (p.pageBreakBefore) AppendAttr(s, "fo:break-before", "page");
    if (p.tabs.empty()) {
        s += "/>";
        return;
    }
    s += ">";
    AppendTabStops(s, p);
    s += "</style:paragraph-properties>";
}

// The automatic styles a document uses, named P1, P2 ... and T1, T2 ... in order of first use,
// written once, into content.xml's list as they are made. The headers and footers of styles.xml
// need theirs there too: the styles looked up while they are written are kept apart for it.
// A style is looked up by its formatting among the last kRemembered of its family; past that
// the list is forgotten and a formatting seen again gets a new name, so that a document with
// ever new formatting costs no more memory than one with a few (the same document still gets
// the same names).
//
// A formatting-heavy document makes a paragraph style for nearly every paragraph, so a
// paragraph's lookup costs no allocation but its style's when it is new: the key is the
// formatting's fields packed into a reused string, hashed; the style's markup is built in
// another reused string. A paragraph of the same formatting as the one before (prose, a note's
// paragraphs) is answered from the last key alone.
class AutomaticStyles {
public:
    explicit AutomaticStyles(Spool &content) : content_(content) {}

    const std::string &Paragraph(const ParaFormat &p, const std::string &masterPage) {
        PackKey(p, masterPage);
        if (!forPage_ && !lastName_.empty() && key_ == lastKey_) return lastName_;
        if (paragraphs_.size() >= kRemembered) paragraphs_.clear();
        auto [it, fresh] = paragraphs_.try_emplace(key_);
        if (fresh) {
            it->second = "P" + std::to_string(++paragraphCount_);
            ParagraphStyle(it->second, p, masterPage);
            Write(it->second, xml_);
        } else if (forPage_) {
            // A lambda may not capture a structured binding (C++17): the name by reference.
            const std::string &name = it->second;
            ForPage(name, [&]() -> const std::string & {
                ParagraphStyle(name, p, masterPage);
                return xml_;
            });
        }
        lastKey_.swap(key_);
        lastName_ = it->second;
        return lastName_;
    }
    const std::string &Text(const CharFormat &f, const std::string &face) {
        if (texts_.size() >= kRemembered) texts_.clear();
        auto [it, fresh] = texts_.emplace(f, "");
        if (fresh) {
            it->second = "T" + std::to_string(++textCount_);
            Write(it->second, TextStyle(it->second, f, face));
        } else if (forPage_) {
            const std::string &name = it->second;
            ForPage(name, [&] { return TextStyle(name, f, face); });
        }
        return it->second;
    }

    // While on, the styles looked up are also the page styles' (a header or footer is written).
    void SetForPage(bool on) { forPage_ = on; }
    // The styles of the headers and footers, for styles.xml.
    const std::string &PageStylesXml() const { return pageXml_; }

private:
    static constexpr size_t kRemembered = 4096;

    template <typename T>
    void PackField(T value) {
        key_.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    // Every field that the paragraph's style shows, fixed widths, the master page last (the
    // only part of varying length), so that two keys are equal exactly when the formats are.
    void PackKey(const ParaFormat &p, const std::string &masterPage) {
        key_.clear();
        PackField(p.alignment);
        PackField(p.left);
        PackField(p.right);
        PackField(p.firstLine);
        PackField(p.spacingMode);
        PackField(p.pitch);
        PackField(static_cast<uint8_t>(p.pageBreakBefore));
        PackField(static_cast<uint32_t>(p.tabs.size()));
        for (const TabStop &t : p.tabs) {
            PackField(t.position);
            PackField(t.type);
            PackField(t.alignChar);
            PackField(t.leaderChar);
        }
        key_ += masterPage;
    }

    // The style's markup, into xml_.
    void ParagraphStyle(const std::string &name, const ParaFormat &p,
                        const std::string &masterPage) {
        std::string &s = xml_;
        s.clear();
        s += "<style:style";
        AppendAttr(s, "style:name", name);
        s += " style:family=\"paragraph\" style:parent-style-name=\"Standard\"";
        if (!masterPage.empty()) s += Attr("style:master-page-name", masterPage);
        s += ">";
        AppendParagraphProperties(s, p);
        s += "</style:style>";
    }
    static std::string TextStyle(const std::string &name, const CharFormat &f,
                                 const std::string &face) {
        return "<style:style" + Attr("style:name", name) + Attr("style:family", "text") + ">" +
               TextProperties(f, face) + "</style:style>";
    }

    void Write(const std::string &name, const std::string &xml) {
        content_.Append(xml);
        if (forPage_ && pageNames_.insert(name).second) pageXml_ += xml;
    }
    template <typename MakeXml>
    void ForPage(const std::string &name, MakeXml make) {
        if (pageNames_.insert(name).second) pageXml_ += make();
    }

    Spool &content_;
    std::unordered_map<std::string, std::string> paragraphs_;  // packed key -> name
    std::string key_, lastKey_, lastName_;  // the key being looked up; the last one and its name
    std::string xml_;                       // a new paragraph style's markup
    std::unordered_map<CharFormat, std::string, CharFormatHash> texts_;
    uint64_t paragraphCount_ = 0, textCount_ = 0;
    bool forPage_ = false;
    std::set<std::string> pageNames_;  // the styles in pageXml_
    std::string pageXml_;
};

// ---- A paragraph under construction ----------------------------------------------------------

// A body paragraph's finished markup moves to a spool of its own once it passes kHeldMarkup, so
// that one long paragraph costs no more memory than many short ones: what is written of its
// runs no longer changes, only its style (known at its end) stands before it.
constexpr size_t kHeldMarkup = 1 << 16;

class Paragraph {
public:
    Paragraph(AutomaticStyles &styles, const std::map<uint32_t, std::string> &faces, bool bounded)
        : styles_(styles), faces_(faces), bounded_(bounded) {}

    bool empty() const { return xml_.empty() && spaces_ == 0 && overflow_.Empty(); }

    void Char(char32_t cp, const CharFormat &f) {
        if (cp == ' ') {
            Space(f);
            return;
        }
        FlushSpaces();
        Run(f);
        AppendOdtChar(xml_, cp);
        afterSpace_ = false;
        if (xml_.size() >= kHeldMarkup) MoveOut();
    }

    // A run of bytes in one formatting, each appended as `table` says (as Char would).
    void Chars(const uint8_t *bytes, size_t count, const CharFormat &f, const ByteTexts &table) {
        for (size_t i = 0; i < count;) {
            if (IsSpace(table, bytes[i])) {
                Space(f);
                ++i;
                continue;
            }
            FlushSpaces();
            Run(f);
            // A word, with the single spaces between it and the next words of the run: a space
            // after text and before text is kept as it is (what Space and FlushSpaces would
            // write for it).
            size_t end = i;
            while (end < count && (!IsSpace(table, bytes[end]) ||
                                   (end + 1 < count && !IsSpace(table, bytes[end + 1])))) {
                ++end;
            }
            AppendByteTexts(xml_, bytes + i, end - i, table);
            i = end;
            afterSpace_ = false;
            if (xml_.size() >= kHeldMarkup) MoveOut();
        }
    }

    // An element that stands for text (<text:tab/>), in the run's formatting.
    void Element(const char *xml, const CharFormat &f) {
        FlushSpaces();
        Run(f);
        xml_ += xml;
        afterSpace_ = true;  // a space after a tab would be taken for white space to collapse
        if (xml_.size() >= kHeldMarkup) MoveOut();
    }

    // Markup outside the runs (a note).
    void Inline(const std::string &xml) {
        FlushSpaces();
        CloseRun();
        xml_ += xml;
        afterSpace_ = true;
        if (xml_.size() >= kHeldMarkup) MoveOut();
    }

    // The paragraph's markup (a paragraph that is not bounded: a header's, footer's or note's).
    std::string Finish(const std::string &styleName) {
        FlushSpaces();
        CloseRun();
        std::string out = "<text:p" + Attr("text:style-name", styleName) + ">" + xml_ + "</text:p>";
        xml_.clear();
        afterSpace_ = true;
        return out;
    }

    // Appends the paragraph's markup and a line end to `to` (a spool or a deflate stream);
    // false when its spool failed.
    template <typename Sink>
    bool FinishInto(const std::string &styleName, Sink &to) {
        FlushSpaces();
        CloseRun();
        to.Append("<text:p text:style-name=\"");
        to.Append(styleName);
        to.Append("\">");
        const bool ok = overflow_.Empty() || to.Take(overflow_);
        xml_ += "</text:p>\n";
        to.Append(xml_);
        xml_.clear();
        afterSpace_ = true;
        return ok;
    }

private:
    // OpenDocument collapses white space: a space after another one, or at the start of a
    // paragraph, is kept only as <text:s/>. Spaces wait until the next text so that a run
    // of them becomes one element.
    void Space(const CharFormat &f) {
        if (spaces_ && spaceFormat_ != f) FlushSpaces();
        if (!spaces_) spaceFormat_ = f;
        ++spaces_;
    }

    void FlushSpaces() {
        if (!spaces_) return;
        int n = spaces_;
        spaces_ = 0;
        Run(spaceFormat_);
        if (!afterSpace_) {
            xml_ += ' ';
            --n;
        }
        if (n == 1) xml_ += "<text:s/>";
        else if (n > 1) xml_ += "<text:s text:c=\"" + std::to_string(n) + "\"/>";
        afterSpace_ = true;
    }

    void Run(const CharFormat &f) {
        if (open_ && *open_ == f) return;
        CloseRun();
        open_ = f;
        if (f != CharFormat{}) {
            const auto it = faces_.find(f.font);
            const std::string &face = it != faces_.end() ? it->second : faces_.at(0);
            // Style names are P and T with a number: nothing in them to escape.
            xml_ += "<text:span text:style-name=\"";
            xml_ += styles_.Text(f, face);
            xml_ += "\">";
            spanOpen_ = true;
        }
    }

    void CloseRun() {
        if (spanOpen_) xml_ += "</text:span>";
        spanOpen_ = false;
        open_.reset();
    }

    void MoveOut() {
        if (!bounded_) return;
        overflow_.Append(xml_);
        xml_.clear();
    }

    AutomaticStyles &styles_;
    const std::map<uint32_t, std::string> &faces_;
    std::string xml_;
    std::optional<CharFormat> open_;
    bool spanOpen_ = false;
    bool afterSpace_ = true;
    int spaces_ = 0;
    CharFormat spaceFormat_;
    bool bounded_;
    Spool overflow_;  // the start of a long paragraph's markup
};

struct Subdoc {
    Part part;
    int number = 0;  // a note's number as the document gives it
    std::string xml;
};

// ---- The package ---------------------------------------------------------------------------

// content.xml is deflated as it is written, in blocks of kDeflateBlock bytes, kDeflateThreads
// blocks at once, each on a thread of its own, while the conversion goes on: most of an odt
// conversion is deflate. Each block is primed with the 32 KB of the part before it (so that it
// loses little against one stream) and ends on a byte boundary (a sync flush), the last one of
// the file with the stream's end, so that the blocks one after another are one deflate stream.
// The body is deflated as its paragraphs come; its head (the fonts and the automatic styles,
// known only at the end) and its tail after it, each a stream part of its own; the body's first
// block has no primer (what stands before it is not known yet). The bytes depend on the level
// and the block size alone, never on the threads or their timing.
constexpr size_t kDeflateBlock = 256 * 1024;
constexpr size_t kDeflateThreads = 4;
constexpr size_t kDeflateWindow = 32 * 1024;
// A WebAssembly build without threads cannot start one, and has no exception to say so (it
// aborts): there every block is deflated on the converting thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kCanStartThreads = false;
#else
constexpr bool kCanStartThreads = true;
#endif

struct DeflateBlock {
    std::string in, dictionary, out;
    uLong crc = 0;  // of `in`, made beside its deflate
    bool last = false;
    bool ok = false;
};

void Deflate(DeflateBlock &b, int level) {
    b.ok = false;
    b.crc =
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(b.in.data()), b.in.size());
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    bool ok = b.dictionary.empty() ||
              deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(b.dictionary.data()),
                                   static_cast<uInt>(b.dictionary.size())) == Z_OK;
    b.out.resize(deflateBound(&z, static_cast<uLong>(b.in.size())) + 16);
    z.next_in = reinterpret_cast<Bytef *>(b.in.data());
    z.avail_in = static_cast<uInt>(b.in.size());
    z.next_out = reinterpret_cast<Bytef *>(b.out.data());
    z.avail_out = static_cast<uInt>(b.out.size());
    const int result = ok ? deflate(&z, b.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    ok = ok && (b.last ? result == Z_STREAM_END : result == Z_OK) && z.avail_in == 0;
    b.out.resize(b.out.size() - z.avail_out);
    deflateEnd(&z);
    b.ok = ok;
}

// Deflates `count` blocks, all but the first on threads of their own (on this one when a thread
// cannot be started).
void DeflateAll(DeflateBlock *blocks, size_t count, int level) {
    std::vector<std::thread> threads;
    size_t here = 0;
    for (size_t i = 1; kCanStartThreads && i < count; ++i) {
        try {
            threads.emplace_back(Deflate, std::ref(blocks[i]), level);
        } catch (const std::exception &) {
            break;
        }
        here = i;
    }
    if (count > 0) Deflate(blocks[0], level);
    for (size_t i = here + 1; i < count; ++i) Deflate(blocks[i], level);
    for (std::thread &t : threads) t.join();
}

// One part of content.xml, deflated as it is appended: a batch of full blocks goes to a worker
// thread while the next batch fills. The part's CRC is made of its blocks' on the same threads
// (combined in order as they are collected), not on the converting one.
class DeflateStream {
public:
    explicit DeflateStream(int level) : level_(level) {}
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;
    ~DeflateStream() { Wait(); }

    // The 32 KB of the file before this part, the first block's primer.
    void Prime(const std::string &window) {
        window_ = window;
        filling_[0].dictionary = window;
    }

    void Append(std::string_view text) {
        size_ += text.size();
        while (!text.empty()) {
            DeflateBlock &b = filling_[filled_];
            const size_t n = std::min(text.size(), kDeflateBlock - b.in.size());
            b.in.append(text.data(), n);
            text.remove_prefix(n);
            if (b.in.size() < kDeflateBlock) break;
            window_ = b.in.substr(b.in.size() - kDeflateWindow);
            if (++filled_ == filling_.size()) Submit();
            filling_[filled_].dictionary = window_;
        }
    }

    // Appends everything `other` holds, then empties it; false when reading it failed.
    bool Take(Spool &other) {
        if (!other.Rewind()) return false;
        char chunk[1 << 15];
        for (size_t n; (n = other.Read(chunk, sizeof chunk)) > 0;) Append({chunk, n});
        const bool ok = !other.Failed();
        other.Clear();
        return ok;
    }

    // Deflates what is left; `last`: the part ends the file's stream. False when deflate or the
    // spool failed.
    bool Finish(bool last) {
        Wait();
        window_ = Window();
        size_t count = filled_ + (filling_[filled_].in.empty() ? 0 : 1);
        if (last && count == 0) count = 1;  // the stream's end, after nothing
        if (count > 0) {
            filling_[count - 1].last = last;
            DeflateAll(filling_.data(), count, level_);
            Collect(filling_.data(), count);
        }
        for (DeflateBlock &b : filling_) b.in.clear();
        filled_ = 0;
        filling_[0].dictionary = window_;
        return !failed_ && !out_.Failed();
    }

    // The last 32 KB of the part: the next part's primer.
    std::string Window() const {
        const std::string &open = filling_[filled_].in;
        if (open.size() >= kDeflateWindow) return open.substr(open.size() - kDeflateWindow);
        const std::string joined = window_ + open;
        return joined.size() > kDeflateWindow ? joined.substr(joined.size() - kDeflateWindow)
                                              : joined;
    }

    uint64_t Size() const { return size_; }
    uint64_t CompressedSize() const { return out_.Size(); }
    uLong Crc() const { return crc_; }
    Spool &Compressed() { return out_; }

private:
    void Submit() {
        Wait();
        std::swap(filling_, working_);
        working_count_ = filling_.size();
        for (DeflateBlock &b : filling_) b.in.clear();
        filled_ = 0;
        if (!kCanStartThreads) {
            DeflateAll(working_.data(), working_count_, level_);
            return;
        }
        try {
            worker_ = std::thread(DeflateAll, working_.data(), working_count_, level_);
        } catch (const std::exception &) {
            DeflateAll(working_.data(), working_count_, level_);
        }
    }

    // The worker's blocks, once it is done, go to the spool in order.
    void Wait() {
        if (worker_.joinable()) worker_.join();
        Collect(working_.data(), working_count_);
        working_count_ = 0;
    }

    void Collect(DeflateBlock *blocks, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (!blocks[i].ok) failed_ = true;
            crc_ = crc32_combine(crc_, blocks[i].crc, static_cast<z_off_t>(blocks[i].in.size()));
            out_.Append(blocks[i].out);
            blocks[i].out.clear();
        }
    }

    int level_;
    std::array<DeflateBlock, kDeflateThreads> filling_, working_;
    size_t filled_ = 0;         // full blocks in filling_; the next one is being filled
    size_t working_count_ = 0;  // blocks of working_ the worker deflates
    std::thread worker_;
    std::string window_;  // the last 32 KB of the full blocks
    uLong crc_ = crc32_z(0, nullptr, 0);
    uint64_t size_ = 0;
    bool failed_ = false;
    Spool out_;
};

// The deflated content.xml as libzip reads it: its parts in turn, already compressed, with the
// whole's sizes and CRC, so that libzip copies it into the package as it is.
class DeflatedContent {
public:
    DeflatedContent(DeflateStream &head, DeflateStream &body, DeflateStream &tail)
        : parts_{&head, &body, &tail} {}

    static zip_int64_t Callback(void *self, void *data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<DeflatedContent *>(self)->Handle(data, length, command);
    }

private:
    zip_int64_t Handle(void *data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        case ZIP_SOURCE_OPEN: return Open();
        case ZIP_SOURCE_READ: return Read(static_cast<char *>(data), length);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_STAT: return Stat(static_cast<zip_stat_t *>(data));
        case ZIP_SOURCE_ERROR: return ReadError(data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
        }
    }

    zip_int64_t Open() {
        part_ = 0;
        for (DeflateStream *p : parts_) {
            if (!p->Compressed().Rewind()) return -1;
        }
        return 0;
    }

    // The next bytes of the part being read, then of the next ones; 0 after the last.
    zip_int64_t Read(char *data, zip_uint64_t length) {
        const size_t room = static_cast<size_t>(std::min<zip_uint64_t>(length, 1 << 20));
        while (part_ < parts_.size()) {
            Spool &s = parts_[part_]->Compressed();
            const size_t n = s.Read(data, room);
            if (s.Failed()) return -1;
            if (n > 0) return static_cast<zip_int64_t>(n);
            ++part_;
        }
        return 0;
    }

    // The whole's sizes and its CRC, combined from the parts', and that it is deflated already.
    zip_int64_t Stat(zip_stat_t *st) const {
        zip_stat_init(st);
        uLong crc = parts_[0]->Crc();
        st->size = st->comp_size = 0;
        for (const DeflateStream *p : parts_) {
            if (p != parts_[0]) crc = crc32_combine(crc, p->Crc(), static_cast<z_off_t>(p->Size()));
            st->size += p->Size();
            st->comp_size += p->CompressedSize();
        }
        st->crc = static_cast<zip_uint32_t>(crc);
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                     ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
    }

    // The only failure a read can have: the spool could not be read back.
    static zip_int64_t ReadError(void *data, zip_uint64_t length) {
        zip_error_t error;
        zip_error_init_with_code(&error, ZIP_ER_READ);
        const zip_int64_t n = zip_error_to_data(&error, data, length);
        zip_error_fini(&error);
        return n;
    }

    std::array<DeflateStream *, 3> parts_;
    size_t part_ = 0;
};

// Sets an entry's compression (stored, or deflate at `level`) and its fixed time.
bool SetEntry(zip_t *zip, zip_int64_t index, bool store, int level) {
    const auto i = static_cast<zip_uint64_t>(index);
    return zip_set_file_compression(zip, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                    store ? 0 : static_cast<zip_uint32_t>(level)) == 0 &&
           zip_file_set_mtime(zip, i, kEntryTime, 0) == 0;
}

bool AddSource(zip_t *zip, const char *name, zip_source_t *source, bool store, int level) {
    if (!source) return false;
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return SetEntry(zip, index, store, level);
}

// Adds an entry whose data is deflated already (libzip keeps it as it is: the source says
// which method it has, and the entry asks for no other).
bool AddDeflated(zip_t *zip, const char *name, DeflatedContent &content) {
    zip_source_t *source = zip_source_function(zip, DeflatedContent::Callback, &content);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), kEntryTime, 0) == 0;
}

// Adds an entry to the archive from memory that lives until zip_close.
bool AddBuffer(zip_t *zip, const char *name, const std::string &data, bool store, int level) {
    return AddSource(zip, name, zip_source_buffer(zip, data.data(), data.size(), 0), store, level);
}

// Copies the package and removes it; its folder goes as soon as the package is open, so that
// nothing stays behind if the copy never ends (a reader that went away, a signal), and nothing
// of the writer is in TMPDIR once the output is whole.
bool CopyFileTo(const std::string &path, PrivateFolder &folder, std::ostream &out) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    folder.Release();
    if (!f) return false;
    char chunk[1 << 15];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
        out.write(chunk, static_cast<std::streamsize>(n));
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok && out;
}

// The pictures of a document on their way into the package: each one's PICT file (the 512-byte
// header, then the data) appended to one temporary file as it comes, so that memory holds one
// picture at a time, and added to the package from there.
class PictureStore {
public:
    explicit PictureStore(PrivateFolder &folder) : folder_(folder) {}
    ~PictureStore() {
        if (file_) std::fclose(file_);
    }

    // The picture kept as Pictures/N.pict and its drawing as Pictures/N.svg; false when it
    // could not be (the reason in *failure).
    bool Add(const PictureInfo &picture, const uint8_t *data, size_t size, std::string *failure) {
        const std::string n = std::to_string(picture.number);
        static const char kHeader[pict::kPictFileHeaderBytes] = {};
        const std::string svg =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
            pict::PictToSvg(data, size, picture.widthPoints, picture.heightPoints, "") + "\n";
        return Keep("Pictures/" + n + ".pict", "image/x-pict", {kHeader, sizeof kHeader},
                    {reinterpret_cast<const char *>(data), size}, failure) &&
               Keep("Pictures/" + n + ".svg", "image/svg+xml", svg, {}, failure);
    }

private:
    bool Keep(const std::string &name, const char *type, std::string_view head,
              std::string_view body, std::string *failure) {
        if (!file_) {
            path_ = folder_.PathOf("pictures", failure);
            if (path_.empty()) return false;
            file_ = std::fopen(path_.c_str(), "wb");
            if (!file_) {
                *failure = path_ + ": cannot keep the pictures: " + std::strerror(errno);
                return false;
            }
        }
        Entry e{name, type, offset_, head.size() + body.size()};
        if (std::fwrite(head.data(), 1, head.size(), file_) != head.size() ||
            std::fwrite(body.data(), 1, body.size(), file_) != body.size()) {
            *failure = path_ + ": cannot keep the pictures: " + std::strerror(errno);
            return false;
        }
        offset_ += e.length;
        entries_.push_back(e);
        return true;
    }

public:
    // Adds every picture to the package; false on failure (zip_strerror says why).
    bool AddTo(zip_t *zip) {
        if (entries_.empty()) return true;
        if (std::fflush(file_) != 0) return false;
        for (const Entry &e : entries_) {
            zip_source_t *source =
                zip_source_file(zip, path_.c_str(), e.start, static_cast<zip_int64_t>(e.length));
            if (!source) return false;
            const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(source);
                return false;
            }
            const auto i = static_cast<zip_uint64_t>(index);
            const bool dated = zip_file_set_mtime(zip, i, kEntryTime, 0) == 0;
            if (!dated || zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX,
                                                           kPictureAttributes) != 0) {
                return false;
            }
        }
        return true;
    }

    std::string ManifestEntries() const {
        std::string s;
        for (const Entry &e : entries_) {
            s += " <manifest:file-entry manifest:full-path=\"" + e.name +
                 "\" manifest:media-type=\"" + e.type + "\"/>\n";
        }
        return s;
    }

private:
    struct Entry {
        std::string name;
        const char *type;
        zip_uint64_t start;
        size_t length;
    };
    PrivateFolder &folder_;
    std::string path_;
    std::FILE *file_ = nullptr;
    zip_uint64_t offset_ = 0;
    std::vector<Entry> entries_;
};

std::string Image(const std::string &name, const char *type) {
    return "<draw:image xlink:href=\"" + name +
           "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\" "
           "draw:mime-type=\"" +
           type + "\"/>";
}

// A picture's frame where it stands, as a character of its line, at the document's size. Its
// drawing comes first: a reader shows the first image of a frame that it can, and LibreOffice
// does not show every picture it is given as PICT. The picture itself follows, as it was.
std::string PictureFrame(const PictureInfo &picture) {
    const std::string n = std::to_string(picture.number);
    return "<draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" draw:name=\"Picture " +
           n + "\" text:anchor-type=\"as-char\" svg:width=\"" +
           std::to_string(picture.widthPoints) + "pt\" svg:height=\"" +
           std::to_string(picture.heightPoints) + "pt\" draw:z-index=\"0\">" +
           Image("Pictures/" + n + ".svg", "image/svg+xml") +
           Image("Pictures/" + n + ".pict", "image/x-pict") + "</draw:frame>";
}

class OdtWriter : public FormattedSink {
public:
    OdtWriter(std::ostream &out, OdtOptions options, std::string *failure, ProgressHook progress)
        : out_(out), options_(std::move(options)), failure_(failure), progress_(progress),
          styles_(styleSpool_), body_(styles_, faces_, true), subdocPara_(styles_, faces_, false),
          bodyDeflate_(options_.deflateLevel) {
        faces_[0] = kDefaultFaceName;
    }

    void OnFontTable(const std::vector<FontEntry> &fonts) override {
        NoteFaces(fonts);
        for (const FontEntry &f : fonts) {
            faces_[f.number] = f.name;
            if (faceDecls_.emplace(f.name, FontFace(f.name, f.family)).second) continue;
        }
    }

    void OnChar(uint8_t c) override { Current().Char(Character(c), chars_); }
    void OnChars(const uint8_t *c, size_t n) override {
        Current().Chars(c, n, chars_, OdtByteTexts(Encoding()));
    }

    void OnSpecial(uint32_t code) override {
        switch (code) {
        case kSpecialTab: Current().Element("<text:tab/>", chars_); break;
        case kSpecialSoftHyphen: Current().Char(0x00AD, chars_); break;
        case kSpecialHardSpace: Current().Char(0x00A0, chars_); break;
        case kSpecialHyphen: Current().Char(Character('-'), chars_); break;
        case kSpecialHardPage: HardPage(); break;
        default: break;  // hyphenation cancel and field markers show nothing
        }
    }

    void OnPicture(const PictureInfo &picture, const uint8_t *data, size_t size) override {
        std::string failure;
        if (!pictures_.Add(picture, data, size, &failure)) {
            if (failure_ && failure_->empty()) *failure_ = failure;
            return;
        }
        Current().Inline(PictureFrame(picture));
    }

    void OnParagraphBreak() override {
        if (subdoc_) EndSubdocParagraph();
        else WriteBodyParagraph();
    }

    void OnSubdocBegin(const SubdocInfo &info) override {
        if (subdoc_) OnSubdocEnd();
        subdoc_ = Subdoc{PartOf(info), info.noteNumber, {}};
        const PartKind kind = subdoc_->part.kind;
        styles_.SetForPage(kind == PartKind::kHeader || kind == PartKind::kFooter);
    }

    void OnSubdocEnd() override {
        if (!subdoc_) return;
        // A header or footer without text (its code alone) empties its kind on those pages.
        const bool blank = subdoc_->xml.empty() && subdocPara_.empty();
        if (!subdocPara_.empty() || subdoc_->xml.empty()) EndSubdocParagraph();
        Subdoc done = std::move(*subdoc_);
        const bool note =
            done.part.kind == PartKind::kFootnote || done.part.kind == PartKind::kEndnote;
        if (blank && !note) done.xml.clear();
        subdoc_.reset();
        styles_.SetForPage(false);
        if (done.part.kind == PartKind::kFootnote || done.part.kind == PartKind::kEndnote) {
            const bool endnote = done.part.kind == PartKind::kEndnote;
            const int id = endnote ? ++endnotes_ : ++footnotes_;
            const int number = done.number > 0 ? done.number : id;
            body_.Inline("<text:note" +
                         Attr("text:id", (endnote ? "edn" : "ftn") + std::to_string(id)) +
                         Attr("text:note-class", endnote ? "endnote" : "footnote") +
                         "><text:note-citation>" + std::to_string(number) +
                         "</text:note-citation><text:note-body>" + done.xml +
                         "</text:note-body></text:note>");
        } else {
            sections_.Define(done.part, done.xml, textOnPage_);
        }
    }

    void OnDamage(const Damage &damage) override { damage_ = damage.reason; }

    void OnDocumentEnd() override {
        if (subdoc_) OnSubdocEnd();
        if (!body_.empty() || para_.pageBreakBefore || !wroteParagraph_) WriteBodyParagraph();
        if (damage_) {
            // Where the document is damaged, in italics: the text before it is complete.
            CharFormat italic;
            italic.attributes = AttributeBit(kAttrItalic);
            const std::string text = "[The document is damaged here: " + *damage_ +
                                     ". The text before this point is complete.]";
            for (char32_t c : Utf32Of(text)) body_.Char(c, italic);
            if (!body_.FinishInto(styles_.Paragraph(ParaFormat{}, ""), bodyDeflate_))
                spoolFailed_ = true;
        }
        sections_.Finish();
        std::string failure;
        if (!WritePackage(&failure)) {
            out_.setstate(std::ios::failbit);
            if (failure_ != nullptr) *failure_ = failure;
        }
        out_.flush();
    }

private:
    Paragraph &Current() { return subdoc_ ? subdocPara_ : body_; }

    void EndSubdocParagraph() { subdoc_->xml += subdocPara_.Finish(styles_.Paragraph(para_, "")); }

    void WriteBodyParagraph() {
        if (!body_.FinishInto(styles_.Paragraph(BodyFormat(), masterPage_), bodyDeflate_))
            spoolFailed_ = true;
        para_.pageBreakBefore = false;
        masterPage_.clear();
        textOnPage_ = true;
        wroteParagraph_ = true;
    }

    void HardPage() {
        if (subdoc_) {
            if (!subdocPara_.empty()) EndSubdocParagraph();
            return;
        }
        if (!body_.empty()) WriteBodyParagraph();
        if (sections_.PageBreak()) {
            // A paragraph that names a master page starts a page of that master page.
            masterPage_ = MasterPageName(sections_.Sections().size() - 1);
            para_.pageBreakBefore = false;
        } else {
            para_.pageBreakBefore = true;
        }
        textOnPage_ = false;
    }

    static std::string MasterPageName(size_t section) {
        return section == 0 ? "Standard" : "Section" + std::to_string(section + 1);
    }

    std::string FaceDecls() const {
        std::string s = "<office:font-face-decls>";
        if (!faceDecls_.count(faces_.at(0))) s += FontFace(faces_.at(0), kFontFamilyText);
        for (const auto &entry : faceDecls_) s += entry.second;
        return s + "</office:font-face-decls>";
    }

    std::string PageLayout() const {
        return "<style:page-layout style:name=\"pm1\"><style:page-layout-properties" +
               Attr("fo:page-width", Pt(kPaperWidthTwips)) +
               Attr("fo:page-height", Pt(kPaperHeightTwips)) +
               Attr("style:print-orientation", "portrait") + Attr("fo:margin-top", Pt(page_.top)) +
               Attr("fo:margin-bottom", Pt(page_.bottom)) + Attr("fo:margin-left", Pt(page_.left)) +
               Attr("fo:margin-right", Pt(page_.right)) +
               ">"
               // Footnotes stand below a rule a quarter of the text's width, as printed.
               "<style:footnote-sep style:width=\"0.5pt\" style:rel-width=\"25%\" "
               "style:color=\"#000000\" style:line-style=\"solid\" style:adjustment=\"left\" "
               "style:distance-before-sep=\"3pt\" style:distance-after-sep=\"3pt\"/>"
               "</style:page-layout-properties>"
               // The header ends where the text begins, as the word processor prints it.
               "<style:header-style><style:header-footer-properties fo:min-height=\"0pt\" "
               "fo:margin-bottom=\"0pt\"/></style:header-style><style:footer-style>"
               "<style:header-footer-properties fo:min-height=\"0pt\" fo:margin-top=\"12pt\"/>"
               "</style:footer-style></style:page-layout>";
    }

    static std::string MasterPageParts(const PageSections::Slots &slots) {
        std::string out;
        for (PartKind kind : {PartKind::kHeader, PartKind::kFooter}) {
            const std::string onRight = PageSections::Text(slots, kind, PageSide::kRight, "");
            const std::string onLeft = PageSections::Text(slots, kind, PageSide::kLeft, "");
            const char *name = kind == PartKind::kHeader ? "header" : "footer";
            if (onRight.empty() && onLeft.empty()) continue;
            out += std::string("<style:") + name + ">" + (onRight.empty() ? "<text:p/>" : onRight) +
                   "</style:" + name + ">";
            if (onLeft != onRight) {
                out += std::string("<style:") + name + "-left>" +
                       (onLeft.empty() ? "<text:p/>" : onLeft) + "</style:" + name + "-left>";
            }
        }
        return out;
    }

    std::string StylesXml() const {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles";
        s += kNamespaces;
        s +=
            ">" + FaceDecls() +
            "<office:styles><style:default-style style:family=\"paragraph\">"
            "<style:paragraph-properties style:tab-stop-distance=\"36pt\"/><style:text-properties" +
            Attr("style:font-name", faces_.at(0)) +
            " fo:font-size=\"12pt\"/></style:default-style>"
            "<style:style style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\"/>"
            // Notes numbered 1, 2, 3 through the document; endnotes at its end.
            "<text:notes-configuration text:note-class=\"footnote\" style:num-format=\"1\" "
            "text:start-value=\"0\" text:footnotes-position=\"page\" "
            "text:start-numbering-at=\"document\"/>"
            "<text:notes-configuration text:note-class=\"endnote\" style:num-format=\"1\" "
            "text:start-value=\"0\"/>"
            "</office:styles><office:automatic-styles>" +
            styles_.PageStylesXml() + PageLayout() +
            "</office:automatic-styles><office:master-styles>";
        const auto &sections = sections_.Sections();
        for (size_t i = 0; i < sections.size(); ++i) {
            s += "<style:master-page" + Attr("style:name", MasterPageName(i)) +
                 " style:page-layout-name=\"pm1\">" + MasterPageParts(sections[i]) +
                 "</style:master-page>";
        }
        return s + "</office:master-styles></office:document-styles>\n";
    }

    std::string MetaXml() const {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta";
        s += kNamespaces;
        s += "><office:meta><meta:generator>mwp1</meta:generator>";
        if (!options_.title.empty()) {
            s += "<dc:title>";
            AppendXmlEscaped(s, options_.title);
            s += "</dc:title>";
        }
        for (const auto &[name, value] : options_.meta) {
            s += "<meta:user-defined meta:name=\"";
            AppendXmlEscaped(s, name);
            s += "\">";
            AppendXmlEscaped(s, value);
            s += "</meta:user-defined>";
        }
        return s + "</office:meta></office:document-meta>\n";
    }

    std::string ManifestXml() const {
        std::string s =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
            "manifest:version=\"1.3\">\n"
            " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"";
        s += kMimeType;
        s += "\"/>\n";
        for (const char *part : {"content.xml", "styles.xml", "meta.xml"}) {
            s += std::string(" <manifest:file-entry manifest:full-path=\"") + part +
                 "\" manifest:media-type=\"text/xml\"/>\n";
        }
        return s + pictures_.ManifestEntries() + "</manifest:manifest>\n";
    }

    // libzip asks while it writes the package: non-zero abandons it.
    static int CancelPackage(zip_t *, void *self) {
        ConvertProgress progress;
        progress.stage = ConvertProgress::Stage::kWriting;
        return static_cast<OdtWriter *>(self)->progress_.KeepGoing(progress) ? 0 : 1;
    }

    // Makes the package and copies it to the output; false when that fails, with what could not
    // be made and why in *failure (left alone when only the output stream failed).
    bool WritePackage(std::string *failure) {
        if (spoolFailed_ || styleSpool_.Failed() || !bodyDeflate_.Finish(false)) {
            return ContentFailed(failure);
        }
        // The parts' texts live until the archive is closed: libzip reads them then.
        const PackageParts parts{kMimeType, StylesXml(), MetaXml(), ManifestXml()};
        const int level = options_.deflateLevel;
        DeflateStream head(level), tail(level);
        if (!FinishContent(head, tail)) return ContentFailed(failure);
        DeflatedContent content(head, bodyDeflate_, tail);
        // A name nothing else has: libzip creates the archive (and its own temporary beside it)
        // in the writer's private folder.
        const std::string path = folder_.PathOf("package.odt", failure);
        if (path.empty()) return false;
        zip_t *zip = OpenPackage(path, failure);
        bool ok = zip != nullptr && AddEntries(zip, parts, content, level);
        if (zip && !ok) {
            *failure = path + ": cannot make the package: " + zip_strerror(zip);
            zip_discard(zip);
        }
        if (ok && zip_close(zip) != 0) {
            *failure = path + ": cannot make the package: " + zip_strerror(zip);
            zip_discard(zip);
            ok = false;
        }
        ok = ok && CopyFileTo(path, folder_, out_);
        folder_.Release();
        return ok;
    }

    // The reason is the system's, from the write that failed.
    static bool ContentFailed(std::string *failure) {
        *failure =
            std::string("cannot write content.xml's temporary file: ") + std::strerror(errno);
        return false;
    }

    // content.xml around its body: the head (declarations and the automatic styles, which the
    // body's paragraphs made as they went) and the tail, each deflated on its own; the tail goes
    // on from the body's window, so that the three parts join as one deflated stream.
    bool FinishContent(DeflateStream &head, DeflateStream &tail) {
        head.Append(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                    "<office:document-content" + kNamespaces + ">" + FaceDecls() +
                    "<office:automatic-styles>");
        bool made = head.Take(styleSpool_);
        head.Append("</office:automatic-styles><office:body><office:text>\n");
        made = head.Finish(false) && made;
        tail.Prime(bodyDeflate_.Window());
        tail.Append("</office:text></office:body></office:document-content>\n");
        return tail.Finish(true) && made;
    }

    // The package's archive, new at `path`, asking the progress hook while it is written; null
    // with the reason in *failure when libzip cannot make it.
    zip_t *OpenPackage(const std::string &path, std::string *failure) {
        int error = 0;
        zip_t *zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        if (zip) {
            zip_register_cancel_callback_with_state(zip, &CancelPackage, nullptr, this);
            return zip;
        }
        zip_error_t why;
        zip_error_init_with_code(&why, error);
        *failure = path + ": cannot make the package: " + zip_error_strerror(&why);
        zip_error_fini(&why);
        return nullptr;
    }

    // The parts of the package made in memory.
    struct PackageParts {
        std::string mimetype, styles, meta, manifest;
    };

    // The order of the entries is the order of the calls: mimetype first, stored.
    bool AddEntries(zip_t *zip, const PackageParts &parts, DeflatedContent &content, int level) {
        return AddBuffer(zip, "mimetype", parts.mimetype, true, level) &&
               AddDeflated(zip, "content.xml", content) &&
               AddBuffer(zip, "styles.xml", parts.styles, false, level) &&
               AddBuffer(zip, "meta.xml", parts.meta, false, level) &&
               AddBuffer(zip, "META-INF/manifest.xml", parts.manifest, false, level) &&
               pictures_.AddTo(zip);
    }

    std::ostream &out_;
    OdtOptions options_;
    std::string *failure_;  // where a failure to make the package is told; may be null
    ProgressHook progress_;
    std::map<uint32_t, std::string> faces_;         // font number -> face name
    std::map<std::string, std::string> faceDecls_;  // face name -> its declaration
    Spool styleSpool_;  // content.xml's automatic styles, as they are made
    AutomaticStyles styles_;
    Paragraph body_, subdocPara_;
    std::optional<Subdoc> subdoc_;
    DeflateStream bodyDeflate_;  // content.xml's body, deflated as it is written
    bool spoolFailed_ = false;
    PageSections sections_;
    std::string masterPage_;
    int footnotes_ = 0, endnotes_ = 0;
    bool textOnPage_ = false;
    bool wroteParagraph_ = false;
    std::optional<std::string> damage_;
    PrivateFolder folder_;  // the package and the pictures' file on their way into it
    PictureStore pictures_{folder_};
};

}  // namespace

std::unique_ptr<DocumentSink> MakeOdtWriter(std::ostream &out, const OdtOptions &options,
                                            std::string *failure, const ProgressHook &progress) {
    return std::make_unique<OdtWriter>(out, options, failure, progress);
}

}  // namespace mwp1::host
