/*
 * Turns a document's events (characters, special codes, paragraph breaks, notes, headers and
 * footers, damage) into an OpenDocument text package written to a stream. Characters collect in a
 * paragraph under construction, one for the body and one for the open subdocument; a finished body
 * paragraph goes to a spool, while a note is set into the body paragraph and a header or footer is
 * handed to the page sections. Paragraph and character formats become named automatic styles as
 * they are met, and both XML parts that list them are built after the last event. The end of the
 * document starts that work: remaining text is flushed, the sections are finished, the package is
 * zipped at a temporary path, then copied to the output. A failure there sets the stream's failbit
 * and may leave a message for the caller.
 */
#include "host/odt_writer.h"

#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "host/font_looks.h"
#include "host/formatted_sink.h"
#include "host/mac_roman.h"
#include "host/meanings.h"
#include "host/temporary_file.h"
#include "host/utf8.h"

namespace mwp1::host {
namespace {

// Used for both the mimetype entry and the manifest's root entry, so that the two agree.
constexpr const char *kMimeType = "application/vnd.oasis.opendocument.text";
// Attributes for a root element, placed straight after its name: the string starts with a space
// and also carries the office:version attribute.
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

// The code points of UTF-8 text that the host wrote itself (a damage message).
std::u32string Utf32Of(const std::string &utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // otherwise four. There is no check of well-formedness, so the input has to be valid
        // UTF-8.
        const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte, and each later byte adds six. For C3
        // A9 the length is 2, C3 & 1F gives 3, and (3 << 6) | 29 gives E9, the letter é.
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// A twip is a twentieth of a point, so 720 twips come out as 36pt. Negative values pass through,
// which hanging indents rely on.
std::string Pt(double twips) { return ShortNumber(twips / kTwipsPerPoint) + "pt"; }

// Gives the attribute with its leading space, so that calls can be chained with + after an element
// name. The value is escaped here; escaping it beforehand would double the entities.
std::string Attr(const char *name, const std::string &value) {
    std::string out = std::string(" ") + name + "=\"";
    AppendXmlEscaped(out, value);
    return out + "\"";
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

// The name stands in single quotes inside the attribute because a CSS-style family name may hold
// spaces. Attr turns those quotes into &apos;, which an XML reader turns back.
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
    // A size of 0 means none was set and takes the default. Sizes are in half points, so 25 is
    // written as 12.5pt.
    const uint32_t half = f.halfPoints ? f.halfPoints : kDefaultHalfPoints;
    s += Attr("fo:font-size", ShortNumber(half / 2.0) + "pt");
    if (f.Has(kAttrBold)) s += Attr("fo:font-weight", "bold");
    if (f.Has(kAttrItalic)) s += Attr("fo:font-style", "italic");
    // The underline kinds share one solid line in the text's colour; double and word underline add
    // one more attribute to it.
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
    // Superscript wins when both bits are set, since the position attribute may occur once in an
    // element. The 58% is the size of the raised or lowered text relative to the run's.
    if (f.Has(kAttrSuperscript)) s += Attr("style:text-position", "super 58%");
    else if (f.Has(kAttrSubscript)) s += Attr("style:text-position", "sub 58%");
    return s + "/>";
}

std::string TabStops(const ParaFormat &p) {
    // An empty result tells ParagraphProperties to close its element at once instead of writing an
    // empty list.
    if (p.tabs.empty()) return "";
    std::string s = "<style:tab-stops>";
    for (const TabStop &t : p.tabs) {
        // Positions are written relative to the paragraph's left indent: a tab at 1440 twips in a
        // paragraph indented by 720 becomes 36pt.
        s += "<style:tab-stop" + Attr("style:position", Pt(t.position - p.left));
        switch (KnownTabType(t.type)) {
        case kTabCentre: s += Attr("style:type", "center"); break;
        case kTabRight: s += Attr("style:type", "right"); break;
        case kTabAligned: {
            std::string c;
            // The alignment character has to be a printable single byte to be converted from Mac
            // Roman; a space, a control code or a value of 0x100 and up falls back to a full stop.
            AppendMacRoman(c, t.alignChar > 0x20 && t.alignChar < 0x100
                                  ? static_cast<uint8_t>(t.alignChar)
                                  : '.');
            s += Attr("style:type", "char") + Attr("style:char", c);
            break;
        }
        default: break;
        }
        if (t.leaderChar == kLeaderDot)
            s += Attr("style:leader-style", "dotted") + Attr("style:leader-text", ".");
        s += "/>";
    }
    return s + "</style:tab-stops>";
}

std::string ParagraphProperties(const ParaFormat &p) {
    std::string s = "<style:paragraph-properties";
    switch (p.alignment) {
    case kAlignCentre: s += Attr("fo:text-align", "center"); break;
    case kAlignRight: s += Attr("fo:text-align", "end"); break;
    case kAlignJustified: s += Attr("fo:text-align", "justify"); break;
    default: s += Attr("fo:text-align", "start"); break;
    }
    // OpenDocument counts the first line's indent from the left margin, while firstLine is
    // measured from the same origin as left. With left 720 and firstLine 0 the indent is -36pt, a
    // hanging indent.
    s += Attr("fo:margin-left", Pt(p.left)) + Attr("fo:margin-right", Pt(p.right)) +
         Attr("fo:text-indent", Pt(p.firstLine - p.left));
    if (p.HasLineSpacing()) {
        // Exact spacing fixes the line height; any other mode makes the pitch a minimum that
        // taller text may exceed.
        s += Attr(p.spacingMode == kSpacingExact ? "fo:line-height" : "style:line-height-at-least",
                  Pt(p.pitch));
    }
    if (p.pageBreakBefore) s += Attr("fo:break-before", "page");
    const std::string tabs = TabStops(p);
    return tabs.empty() ? s + "/>" : s + ">" + tabs + "</style:paragraph-properties>";
}

// The automatic styles a document uses, named P1, P2 ... and T1, T2 ... in order of first use.
// Both content.xml and styles.xml (for the headers and footers) carry the whole list.
class AutomaticStyles {
public:
    const std::string &Paragraph(const ParaFormat &p, const std::string &masterPage) {
        // The master page is part of the key: the same format with and without one needs two
        // styles, because the style is what makes the page change.
        auto [it, fresh] = paragraphs_.emplace(std::make_pair(p, masterPage), "");
        if (fresh) {
            // The entry is already in the map here, so size() counts it and the first style is P1.
            // The returned reference stays valid through later insertions, as std::map does not
            // move its nodes.
            it->second = "P" + std::to_string(paragraphs_.size());
            xml_ += "<style:style" + Attr("style:name", it->second) +
                    Attr("style:family", "paragraph") +
                    Attr("style:parent-style-name", "Standard") +
                    (masterPage.empty() ? "" : Attr("style:master-page-name", masterPage)) + ">" +
                    ParagraphProperties(p) + "</style:style>";
        }
        return it->second;
    }
    const std::string &Text(const CharFormat &f, const std::string &face) {
        // The format alone is the key; the face is read only when the format is new.
        auto [it, fresh] = texts_.emplace(f, "");
        if (fresh) {
            it->second = "T" + std::to_string(texts_.size());
            xml_ += "<style:style" + Attr("style:name", it->second) + Attr("style:family", "text") +
                    ">" + TextProperties(f, face) + "</style:style>";
        }
        return it->second;
    }
    const std::string &Xml() const { return xml_; }

private:
    std::map<std::pair<ParaFormat, std::string>, std::string> paragraphs_;
    std::map<CharFormat, std::string> texts_;
    std::string xml_;
};

// ---- A paragraph under construction ----------------------------------------------------------

class Paragraph {
public:
    // Keeps references, so the style list and the face map must outlive it. The map needs an entry
    // for font 0 before any formatted text arrives, as Run falls back on it.
    Paragraph(AutomaticStyles &styles, const std::map<uint32_t, std::string> &faces)
        : styles_(styles), faces_(faces) {}

    // Waiting spaces count as content, so a paragraph of nothing but spaces is not taken for an
    // empty one.
    bool empty() const { return xml_.empty() && spaces_ == 0; }

    void Char(char32_t cp, const CharFormat &f) {
        if (cp == ' ') {
            Space(f);
            return;
        }
        // Waiting spaces come first because they belong before this character and may carry
        // another format; Run then switches to the format of the character itself.
        FlushSpaces();
        Run(f);
        switch (cp) {
        case '&': xml_ += "&amp;"; break;
        case '<': xml_ += "&lt;"; break;
        case '>': xml_ += "&gt;"; break;
        default: AppendUtf8(xml_, cp); break;
        }
        // Text now ends in something other than white space, so the next space can be written as a
        // plain one.
        afterSpace_ = false;
    }

    // An element that stands for text (<text:tab/>), in the run's formatting.
    void Element(const char *xml, const CharFormat &f) {
        FlushSpaces();
        Run(f);
        xml_ += xml;
        afterSpace_ = true;  // a space after a tab would be taken for white space to collapse
    }

    // Markup outside the runs (a note).
    void Inline(const std::string &xml) {
        // The spaces before the note are written in their own run, then the span is closed so that
        // the note is not nested in it. Text that follows opens a new span, since CloseRun also
        // forgets the current format.
        FlushSpaces();
        CloseRun();
        xml_ += xml;
        afterSpace_ = true;
    }

    std::string Finish(const std::string &styleName) {
        // Must come before CloseRun: writing the waiting spaces may itself open a span.
        FlushSpaces();
        CloseRun();
        std::string out = "<text:p" + Attr("text:style-name", styleName) + ">" + xml_ + "</text:p>";
        xml_.clear();
        // Back to the state of a fresh paragraph, where a leading space has to be written as an
        // element.
        afterSpace_ = true;
        return out;
    }

private:
    // OpenDocument collapses white space: a space after another one, or at the start of a
    // paragraph, is kept only as <text:s/>. Spaces wait until the next text so that a run
    // of them becomes one element.
    void Space(const CharFormat &f) {
        // One element can lie in only one span, so spaces in a new format end the group that was
        // waiting.
        if (spaces_ && spaceFormat_ != f) FlushSpaces();
        if (!spaces_) spaceFormat_ = f;
        ++spaces_;
    }

    void FlushSpaces() {
        if (!spaces_) return;
        int n = spaces_;
        spaces_ = 0;
        Run(spaceFormat_);
        // The first space of a group can be a literal one if text stands before it; the others go
        // into the element. Three spaces after a letter give ' ' and text:c="2", while three at
        // the start of a paragraph give text:c="3".
        if (!afterSpace_) {
            xml_ += ' ';
            --n;
        }
        if (n == 1) xml_ += "<text:s/>";
        else if (n > 1) xml_ += "<text:s text:c=\"" + std::to_string(n) + "\"/>";
        afterSpace_ = true;
    }

    // Makes f the current formatting and does nothing if it is already. Neighbouring characters of
    // equal format therefore share one span.
    void Run(const CharFormat &f) {
        if (open_ && *open_ == f) return;
        CloseRun();
        open_ = f;
        // Text in the default format gets no span and takes the paragraph's own style. The format
        // is still remembered in open_, so spanOpen_ has to say separately whether a closing tag
        // is due.
        if (f != CharFormat{}) {
            const auto it = faces_.find(f.font);
            // A font number missing from the font table uses the face of font 0.
            const std::string &face = it != faces_.end() ? it->second : faces_.at(0);
            xml_ += "<text:span" + Attr("text:style-name", styles_.Text(f, face)) + ">";
            spanOpen_ = true;
        }
    }

    void CloseRun() {
        if (spanOpen_) xml_ += "</text:span>";
        spanOpen_ = false;
        open_.reset();
    }

    AutomaticStyles &styles_;
    const std::map<uint32_t, std::string> &faces_;
    std::string xml_;
    std::optional<CharFormat> open_;
    bool spanOpen_ = false;
    bool afterSpace_ = true;
    int spaces_ = 0;
    CharFormat spaceFormat_;
};

// The note, header or footer being read. Its finished paragraphs collect in xml, while the one
// under construction is in the writer's subdocPara_.
struct Subdoc {
    Part part;
    int number = 0;  // a note's number as the document gives it
    std::string xml;
};

// ---- The package ---------------------------------------------------------------------------

// Adds an entry to the archive from memory that lives until zip_close.
bool AddBuffer(zip_t *zip, const char *name, const std::string &data, bool store) {
    // The last argument tells libzip not to free the data. It keeps just the pointer and reads it
    // in zip_close, so a temporary string must not be passed.
    zip_source_t *source = zip_source_buffer(zip, data.data(), data.size(), 0);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over the source only when the add succeeds; after a failure it is
        // still ours to free.
        zip_source_free(source);
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // The mimetype entry is stored uncompressed, so that its text can be read directly from the
    // package's first bytes.
    return zip_set_file_compression(zip, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0 &&
           zip_file_set_mtime(zip, i, kEntryTime, 0) == 0;
}

// Takes over the file whatever the outcome: it is closed here on failure to add it, and by libzip
// with the archive once the entry is in. The caller must not close it after the call.
bool AddFile(zip_t *zip, const char *name, std::FILE *file) {
    // From offset 0 to the end of the file. If no source is made, libzip has not taken the file,
    // hence the fclose below.
    zip_source_t *source = zip_source_filep(zip, file, 0, -1);
    if (!source) {
        std::fclose(file);
        return false;
    }
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);  // closes the file
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    return zip_set_file_compression(zip, i, ZIP_CM_DEFLATE, 0) == 0 &&
           zip_file_set_mtime(zip, i, kEntryTime, 0) == 0;
}

// A path for the package beside the other temporary files: libzip writes an archive to a path.
// "" when none can be made, with what and why in *failure.
std::string TemporaryPath(std::string *failure) {
    const std::string dir = TemporaryFolder();
    const std::string path = dir + "/mwp1-odt-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable copy with its own
    // terminating zero.
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        *failure =
            "cannot make the package's temporary file in " + dir + ": " + std::strerror(errno);
        return "";
    }
    // Only the name is wanted. The empty file stays in place to reserve it, and WritePackage opens
    // the archive over it with ZIP_TRUNCATE.
    close(fd);
    return buffer.data();
}

// Copies the package and removes it; the name goes as soon as the package is open, so that
// nothing stays behind if the copy never ends (a reader that went away, a signal).
bool CopyFileTo(const std::string &path, std::ostream &out) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    // On POSIX systems an open file stays readable after its name is removed. The name also goes
    // when the open failed.
    std::remove(path.c_str());
    if (!f) return false;
    char chunk[1 << 15];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
        out.write(chunk, static_cast<std::streamsize>(n));
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    // Success needs both sides: the loop ends on a read error as it does at the end of the file,
    // and a failed write shows only in the stream's state.
    return ok && out;
}

class OdtWriter : public FormattedSink {
public:
    OdtWriter(std::ostream &out, OdtOptions options, std::string *failure, ProgressHook progress)
        : out_(out), options_(std::move(options)), failure_(failure), progress_(progress),
          body_(styles_, faces_), subdocPara_(styles_, faces_) {
        // Font 0 has a face from the start, so that faces_.at(0) cannot throw in a document
        // without a font table. A table that lists number 0 replaces it.
        faces_[0] = kDefaultFaceName;
    }

    void OnFontTable(const std::vector<FontEntry> &fonts) override {
        NoteFaces(fonts);
        for (const FontEntry &f : fonts) {
            // Numbers and declarations are kept apart: two numbers with the same name share one
            // declaration, and the first family met for that name decides its look.
            faces_[f.number] = f.name;
            if (faceDecls_.emplace(f.name, FontFace(f.name, f.family)).second) continue;
        }
    }

    void OnChar(uint8_t c) override { Current().Char(Character(c), chars_); }

    void OnSpecial(uint32_t code) override {
        switch (code) {
        case kSpecialTab: Current().Element("<text:tab/>", chars_); break;
        // Soft hyphens and hard spaces go through Char as code points of their own. U+00A0 is not
        // ' ', so it is neither held back nor counted among the spaces that collapse.
        case kSpecialSoftHyphen: Current().Char(0x00AD, chars_); break;
        case kSpecialHardSpace: Current().Char(0x00A0, chars_); break;
        case kSpecialHyphen: Current().Char(Character('-'), chars_); break;
        case kSpecialHardPage: HardPage(); break;
        default: break;  // hyphenation cancel and field markers show nothing
        }
    }

    void OnParagraphBreak() override {
        if (subdoc_) EndSubdocParagraph();
        else WriteBodyParagraph();
    }

    void OnSubdocBegin(const SubdocInfo &info) override {
        // Subdocuments do not nest: a new one ends the one still open, which keeps its text.
        if (subdoc_) OnSubdocEnd();
        subdoc_ = Subdoc{PartOf(info), info.noteNumber, {}};
    }

    void OnSubdocEnd() override {
        // Makes a second end harmless, for instance after OnSubdocBegin has already closed the
        // subdocument.
        if (!subdoc_) return;
        // A header or footer without text (its code alone) empties its kind on those pages.
        const bool blank = subdoc_->xml.empty() && subdocPara_.empty();
        // Finishes text left without a paragraph break. If no paragraph was written at all it adds
        // an empty one, so that a note's body holds at least one text:p.
        if (!subdocPara_.empty() || subdoc_->xml.empty()) EndSubdocParagraph();
        Subdoc done = std::move(*subdoc_);
        const bool note =
            done.part.kind == PartKind::kFootnote || done.part.kind == PartKind::kEndnote;
        // The empty paragraph just added is dropped again for a header or footer: an empty string
        // is what MasterPageParts takes as nothing to show.
        if (blank && !note) done.xml.clear();
        subdoc_.reset();
        if (done.part.kind == PartKind::kFootnote || done.part.kind == PartKind::kEndnote) {
            const bool endnote = done.part.kind == PartKind::kEndnote;
            // Footnotes and endnotes are counted apart, which keeps the ids unique: ftn1, ftn2,
            // edn1. The citation shows the document's own number when it is above 0, otherwise
            // this count.
            const int id = endnote ? ++endnotes_ : ++footnotes_;
            const int number = done.number > 0 ? done.number : id;
            body_.Inline("<text:note" +
                         Attr("text:id", (endnote ? "edn" : "ftn") + std::to_string(id)) +
                         Attr("text:note-class", endnote ? "endnote" : "footnote") +
                         "><text:note-citation>" + std::to_string(number) +
                         "</text:note-citation><text:note-body>" + done.xml +
                         "</text:note-body></text:note>");
        } else {
            // textOnPage_ says whether a body paragraph has been written since the last hard page;
            // one still under construction does not count.
            sections_.Define(done.part, done.xml, textOnPage_);
        }
    }

    // Kept until OnDocumentEnd, which writes it as the last paragraph. A later report replaces an
    // earlier one.
    void OnDamage(const Damage &damage) override { damage_ = damage.reason; }

    void OnDocumentEnd() override {
        // Before the last body paragraph is written, because closing a note puts it into that
        // paragraph.
        if (subdoc_) OnSubdocEnd();
        // Writes the last paragraph if it has content or a page break waits for it, and also when
        // none was written before, so that the body is not left without a paragraph. A document
        // that ends in a paragraph break gains no extra one.
        if (!body_.empty() || para_.pageBreakBefore || !wroteParagraph_) WriteBodyParagraph();
        if (damage_) {
            // Where the document is damaged, in italics: the text before it is complete.
            CharFormat italic;
            italic.attributes = AttributeBit(kAttrItalic);
            const std::string text = "[The document is damaged here: " + *damage_ +
                                     ". The text before this point is complete.]";
            for (char32_t c : Utf32Of(text)) body_.Char(c, italic);
            spool_.Append(body_.Finish(styles_.Paragraph(ParaFormat{}, "")) + "\n");
        }
        // StylesXml reads the sections while the package is made, so they are completed first.
        sections_.Finish();
        std::string failure;
        if (!WritePackage(&failure)) {
            // The sink's interface returns nothing here, so the failbit is how the caller learns
            // that the package is not complete.
            out_.setstate(std::ios::failbit);
            if (failure_ != nullptr) *failure_ = failure;
        }
        out_.flush();
    }

private:
    Paragraph &Current() { return subdoc_ ? subdocPara_ : body_; }

    // Needs an open subdocument. It passes no master page, since a page change belongs to body
    // paragraphs.
    void EndSubdocParagraph() { subdoc_->xml += subdocPara_.Finish(styles_.Paragraph(para_, "")); }

    void WriteBodyParagraph() {
        // The style takes up the waiting page break and master page, and both are cleared
        // afterwards: they apply to the first paragraph of the new page and would otherwise start
        // a page at every paragraph.
        spool_.Append(body_.Finish(styles_.Paragraph(BodyFormat(), masterPage_)) + "\n");
        para_.pageBreakBefore = false;
        masterPage_.clear();
        textOnPage_ = true;
        wroteParagraph_ = true;
    }

    void HardPage() {
        if (subdoc_) {
            // In a note, header or footer a hard page ends the paragraph but starts no page.
            if (!subdocPara_.empty()) EndSubdocParagraph();
            return;
        }
        // The text before the break is written first, with the master page and break that were
        // waiting for it, before new ones are set for the text after it.
        if (!body_.empty()) WriteBodyParagraph();
        if (sections_.PageBreak()) {
            // A paragraph that names a master page starts a page of that master page.
            masterPage_ = MasterPageName(sections_.Sections().size() - 1);
            // Naming a master page already starts a new page, so the break attribute is left off.
            para_.pageBreakBefore = false;
        } else {
            para_.pageBreakBefore = true;
        }
        // After WriteBodyParagraph, which sets it to true for the page just ended.
        textOnPage_ = false;
    }

    // Gives "Standard" for index 0 and "Section2" for index 1. Paragraph styles and the master
    // pages in styles.xml both take their names from here and have to match.
    static std::string MasterPageName(size_t section) {
        return section == 0 ? "Standard" : "Section" + std::to_string(section + 1);
    }

    std::string FaceDecls() const {
        std::string s = "<office:font-face-decls>";
        // The default style names the face of font 0, so it is declared even if no font table
        // listed it; the check avoids declaring it twice.
        if (!faceDecls_.count(faces_.at(0))) s += FontFace(faces_.at(0), kFontFamilyText);
        for (const auto &entry : faceDecls_) s += entry.second;
        return s + "</office:font-face-decls>";
    }

    // One layout, pm1, serves every master page: sections differ in their headers and footers, not
    // in paper or margins.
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
            // With both sides empty the element is left out altogether, and the page has no header
            // or footer area for this kind.
            if (onRight.empty() && onLeft.empty()) continue;
            out += std::string("<style:") + name + ">" + (onRight.empty() ? "<text:p/>" : onRight) +
                   "</style:" + name + ">";
            // A plain header serves left pages too unless a -left element follows, so one is
            // written only when the sides differ. With text on the left alone, the right side gets
            // an empty paragraph and the left element the text.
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
            styles_.Xml() + PageLayout() + "</office:automatic-styles><office:master-styles>";
        // One master page for each section, in order, so that index i here is the index HardPage
        // used for the name.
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
        // An empty title leaves the element out instead of writing an empty one.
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

    static std::string ManifestXml() {
        std::string s =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
            "manifest:version=\"1.3\">\n"
            " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"";
        s += kMimeType;
        s += "\"/>\n";
        // These names have to match the entries WritePackage adds: a new XML part must be added in
        // both places.
        for (const char *part : {"content.xml", "styles.xml", "meta.xml"}) {
            s += std::string(" <manifest:file-entry manifest:full-path=\"") + part +
                 "\" manifest:media-type=\"text/xml\"/>\n";
        }
        return s + "</manifest:manifest>\n";
    }

    // content.xml in a temporary file: the styles first, then the spooled body.
    std::FILE *ContentFile(std::string *failure) {
        std::FILE *f = OpenNamelessStream();
        if (!f) {
            // Taken at once, since the calls that build the message could change errno.
            const std::string why = std::strerror(errno);
            *failure =
                "cannot make content.xml's temporary file in " + TemporaryFolder() + ": " + why;
            return nullptr;
        }
        std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content";
        head += kNamespaces;
        head += ">" + FaceDecls() + "<office:automatic-styles>" + styles_.Xml() +
                "</office:automatic-styles><office:body><office:text>\n";
        const std::string tail = "</office:text></office:body></office:document-content>\n";
        // The order of the && is the order in the file, and the first failure stops it. fflush
        // brings out a write error, such as a full disk, while it can still be reported.
        const bool ok =
            std::fwrite(head.data(), 1, head.size(), f) == head.size() && spool_.CopyTo(f) &&
            std::fwrite(tail.data(), 1, tail.size(), f) == tail.size() && std::fflush(f) == 0;
        if (!ok) {
            *failure =
                std::string("cannot write content.xml's temporary file: ") + std::strerror(errno);
            std::fclose(f);
            return nullptr;
        }
        // libzip is to read the stream from its beginning. The caller owns the stream until
        // AddFile takes it.
        std::rewind(f);
        return f;
    }

    // libzip asks while it writes the package: non-zero abandons it.
    static int CancelPackage(zip_t *, void *self) {
        // A cancelled package makes zip_close fail, so WritePackage discards it by the same path
        // as a write error.
        ConvertProgress progress;
        progress.stage = ConvertProgress::Stage::kWriting;
        return static_cast<OdtWriter *>(self)->progress_.KeepGoing(progress) ? 0 : 1;
    }

    // Makes the package and copies it to the output; false when that fails, with what could not
    // be made and why in *failure (left alone when only the output stream failed).
    bool WritePackage(std::string *failure) {
        // These strings must live to the end of the function, because AddBuffer hands libzip their
        // memory without a copy.
        const std::string styles = StylesXml();  // before content.xml: they share the style list
        const std::string meta = MetaXml();
        const std::string manifest = ManifestXml();
        const std::string mimetype = kMimeType;
        std::FILE *content = ContentFile(failure);
        if (!content) return false;
        const std::string path = TemporaryPath(failure);
        // The content stream has not been given to libzip yet, so it is closed here, as it is when
        // zip_open fails.
        if (path.empty()) {
            std::fclose(content);
            return false;
        }
        int error = 0;
        zip_t *zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        bool ok = zip != nullptr;
        if (ok) zip_register_cancel_callback_with_state(zip, &CancelPackage, nullptr, this);
        if (!ok) {
            // With no archive handle there is nothing to ask for the reason, so the text comes
            // from the error code by way of a temporary zip_error_t.
            zip_error_t why;
            zip_error_init_with_code(&why, error);
            *failure = path + ": cannot make the package: " + zip_error_strerror(&why);
            zip_error_fini(&why);
            std::fclose(content);
        }
        // The order of the entries is the order of the calls: mimetype first.
        ok = ok && AddBuffer(zip, "mimetype", mimetype, true);
        ok = ok && AddFile(zip, "content.xml", content);
        ok = ok && AddBuffer(zip, "styles.xml", styles, false);
        ok = ok && AddBuffer(zip, "meta.xml", meta, false);
        ok = ok && AddBuffer(zip, "META-INF/manifest.xml", manifest, false);
        // The message is read before zip_discard, which frees the handle and the sources added to
        // it.
        if (zip && !ok) {
            *failure = path + ": cannot make the package: " + zip_strerror(zip);
            zip_discard(zip);
        }
        // The writing happens here: libzip reads the buffers and the content file and calls
        // CancelPackage. A failed zip_close leaves the handle alive, so it still has to be
        // discarded.
        if (ok && zip_close(zip) != 0) {
            *failure = path + ": cannot make the package: " + zip_strerror(zip);
            zip_discard(zip);
            ok = false;
        }
        ok = ok && CopyFileTo(path, out_);
        // Covers the failures that never reached CopyFileTo; after a copy the name is already
        // gone.
        std::remove(path.c_str());
        return ok;
    }

    std::ostream &out_;
    OdtOptions options_;
    std::string *failure_;  // where a failure to make the package is told; may be null
    ProgressHook progress_;
    std::map<uint32_t, std::string> faces_;         // font number -> face name
    std::map<std::string, std::string> faceDecls_;  // face name -> its declaration
    // Declared before the two paragraphs, which keep references to it and to faces_. The writer
    // must therefore stay where it was built.
    AutomaticStyles styles_;
    Paragraph body_, subdocPara_;
    std::optional<Subdoc> subdoc_;
    Spool spool_;
    PageSections sections_;
    std::string masterPage_;
    int footnotes_ = 0, endnotes_ = 0;
    bool textOnPage_ = false;
    bool wroteParagraph_ = false;
    std::optional<std::string> damage_;
};

}  // namespace

void AppendXmlEscaped(std::string &out, const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        switch (b) {
        // clang-format off
        case '&': out += "&amp;"; ++i; continue;
        case '<': out += "&lt;"; ++i; continue;
        case '>': out += "&gt;"; ++i; continue;
        case '"': out += "&quot;"; ++i; continue;
        case '\'': out += "&apos;"; ++i; continue;
        // clang-format on
        default: break;
        }
        // Only well-formed UTF-8 of characters XML allows is copied; anything else (control
        // bytes, stray bytes of a file name in another encoding) becomes U+FFFD.
        const auto *p = reinterpret_cast<const uint8_t *>(text.data()) + i;
        // A length of 0 means the bytes here are no well-formed sequence, and nothing is decoded
        // then.
        const size_t len = Utf8SequenceLength(p, text.size() - i);
        bool ok = len != 0;
        const char32_t cp = ok ? DecodeUtf8(p, len) : 0;
        // XML 1.0 allows no control characters below 0x20 but tab, line feed and carriage return,
        // and neither U+FFFE nor U+FFFF.
        if (ok && ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE ||
                   cp == 0xFFFF)) {
            ok = false;
        }
        if (!ok) {
            AppendUtf8(out, 0xFFFD);
            // Moves on by a single byte, so that good text right after a bad byte is kept: 41 01
            // 42 gives A, U+FFFD, B.
            ++i;
            continue;
        }
        out.append(text, i, len);
        i += len;
    }
}

std::unique_ptr<DocumentSink> MakeOdtWriter(std::ostream &out, const OdtOptions &options,
                                            std::string *failure, const ProgressHook &progress) {
    // The writer holds on to the stream and the failure pointer, so both must outlive it; the
    // options are copied.
    return std::make_unique<OdtWriter>(out, options, failure, progress);
}

}  // namespace mwp1::host
