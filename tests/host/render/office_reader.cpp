/*
 * Turns an OpenDocument text file into plain values a test can compare: paragraphs with a look for
 * each character, notes, headers and footers, and the page's measures in twips. `ReadOdt` unzips
 * and parses the XML parts, gathers their styles into `Styles`, then lets a `Walker` go through
 * the body and resolve each property through the chain of styles. The styles must all be added
 * before a walk starts, since the walker looks them up as it goes. `Styles` keeps bare pointers
 * into the parsed trees and `Walker` a reference to `Styles`, so the documents must outlive both.
 */
#include "tests/host/render/office_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/text/utf8.h"

namespace mwp1::test {
namespace {

// Elements and attributes are matched by these full namespace names and not by prefix, because a
// document may bind any prefix to them.
const char *kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const char *kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
const char *kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
const char *kFo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
const char *kSvg = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
const char *kConfig = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Gives a null document for empty input, which is what `ZipEntry` returns for an entry it can't
// find, and for XML that doesn't parse. Callers test for null before they ask for the root.
Doc Parse(const std::string &xml) {
    return Doc(xml.empty() ? nullptr
                           : xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "part.xml",
                                           nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS),
               &xmlFreeDoc);
}

bool Is(const xmlNode *n, const char *ns, const char *name) {
    return n && n->type == XML_ELEMENT_NODE && n->ns &&
           std::strcmp(reinterpret_cast<const char *>(n->ns->href), ns) == 0 &&
           std::strcmp(reinterpret_cast<const char *>(n->name), name) == 0;
}

// An absent attribute and an empty one both give ""; where the difference matters, use `Has`.
// libxml2 finds no attribute on a null or non-element node, and callers rely on that:
// `Styles::Add` asks before it has checked the node. The value is a copy that has to be freed
// here.
std::string Get(const xmlNode *n, const char *ns, const char *name) {
    xmlChar *v = xmlGetNsProp(n, reinterpret_cast<const xmlChar *>(name),
                              reinterpret_cast<const xmlChar *>(ns));
    if (!v) return "";
    std::string s = reinterpret_cast<const char *>(v);
    xmlFree(v);
    return s;
}

bool Has(const xmlNode *n, const char *ns, const char *name) {
    return xmlHasNsProp(n, reinterpret_cast<const xmlChar *>(name),
                        reinterpret_cast<const xmlChar *>(ns)) != nullptr;
}

// Looks at direct children only and returns the first match. A null node gives null, so calls can
// be nested without a check at every level.
const xmlNode *Child(const xmlNode *n, const char *ns, const char *name) {
    for (const xmlNode *c = n ? n->children : nullptr; c; c = c->next) {
        if (Is(c, ns, name)) return c;
    }
    return nullptr;
}

// One style: its parent and its properties, keyed "paragraph:fo:margin-left" style.
struct Style {
    // A bare name; it is looked up in the same family as the style that holds it.
    std::string parent;
    std::string masterPage;
    std::map<std::string, std::string> props;
    // Points into the parsed document and isn't owned. Null means that the style has no list of
    // its own and the parent's applies.
    const xmlNode *tabStops = nullptr;
};

// Properties of the style elements, by the namespaces a test reads.
void ReadProperties(const xmlNode *props, const char *kind, Style &style) {
    // The key is built from the fixed prefixes here, whatever prefix the document uses: a bold
    // weight in the text properties is stored as "text:fo:font-weight". Attributes of other
    // namespaces are dropped.
    for (const xmlAttr *a = props->properties; a; a = a->next) {
        if (!a->ns) continue;
        const char *prefix =
            std::strcmp(reinterpret_cast<const char *>(a->ns->href), kFo) == 0      ? "fo:"
            : std::strcmp(reinterpret_cast<const char *>(a->ns->href), kStyle) == 0 ? "style:"
                                                                                    : nullptr;
        if (!prefix) continue;
        xmlChar *v = xmlNodeListGetString(props->doc, a->children, 1);
        style.props[std::string(kind) + ":" + prefix + reinterpret_cast<const char *>(a->name)] =
            v ? reinterpret_cast<const char *>(v) : "";
        xmlFree(v);
    }
    // An empty list is recorded too, and so hides the stops of the parent style.
    if (const xmlNode *tabs = Child(props, kStyle, "tab-stops")) style.tabStops = tabs;
}

// A paragraph style can hold both kinds of properties, which is why the kind is part of the key.
Style ReadStyle(const xmlNode *n) {
    Style s;
    s.parent = Get(n, kStyle, "parent-style-name");
    s.masterPage = Get(n, kStyle, "master-page-name");
    for (const xmlNode *c = n->children; c; c = c->next) {
        if (Is(c, kStyle, "paragraph-properties")) ReadProperties(c, "paragraph", s);
        if (Is(c, kStyle, "text-properties")) ReadProperties(c, "text", s);
    }
    return s;
}

class Styles {
public:
    // The family is part of the key, so a paragraph style and a text style may share a name. A
    // style added later replaces an earlier one of the same key as a whole, without merging their
    // properties; the order of the calls therefore matters.
    void Add(const xmlNode *container) {
        for (const xmlNode *n = container ? container->children : nullptr; n; n = n->next) {
            const std::string family = Get(n, kStyle, "family");
            if (Is(n, kStyle, "style"))
                styles_[family + "/" + Get(n, kStyle, "name")] = ReadStyle(n);
            if (Is(n, kStyle, "default-style")) defaults_[family] = ReadStyle(n);
        }
    }
    void AddFonts(const xmlNode *decls) {
        for (const xmlNode *n = decls ? decls->children : nullptr; n; n = n->next) {
            if (!Is(n, kStyle, "font-face")) continue;
            std::string family = Get(n, kSvg, "font-family");
            // A family name may be quoted inside the attribute: 'Times New Roman' is stored
            // without its quotes. The size check keeps a lone quote from counting as both ends.
            if (family.size() >= 2 && family.front() == '\'' && family.back() == '\'') {
                family = family.substr(1, family.size() - 2);
            }
            fonts_[Get(n, kStyle, "name")] = family;
        }
    }

    // A property through the chain: the style, its parents, then the family's default.
    std::string Find(const std::string &family, const std::string &name,
                     const std::string &key) const {
        std::string current = name;
        // The limit of 32 steps ends the search when styles name each other as parents in a
        // circle.
        for (int depth = 0; !current.empty() && depth < 32; ++depth) {
            const auto it = styles_.find(family + "/" + current);
            if (it == styles_.end()) break;
            const auto p = it->second.props.find(key);
            // A value that is present but empty also ends the search, ahead of parents and
            // defaults.
            if (p != it->second.props.end()) return p->second;
            current = it->second.parent;
        }
        // Reached as well when the name is empty or unknown, so a paragraph without a style still
        // gets the defaults of its family.
        const auto d = defaults_.find(family);
        if (d != defaults_.end()) {
            const auto p = d->second.props.find(key);
            if (p != d->second.props.end()) return p->second;
        }
        return "";
    }
    // The nearest style with a list supplies all the stops; lists along the chain aren't merged,
    // and the family's default isn't asked.
    const xmlNode *Tabs(const std::string &name) const {
        std::string current = name;
        for (int depth = 0; !current.empty() && depth < 32; ++depth) {
            const auto it = styles_.find("paragraph/" + current);
            if (it == styles_.end()) break;
            if (it->second.tabStops) return it->second.tabStops;
            current = it->second.parent;
        }
        return nullptr;
    }
    // Reads the style itself only; a master page named by a parent isn't passed down.
    std::string MasterPage(const std::string &name) const {
        const auto it = styles_.find("paragraph/" + name);
        return it == styles_.end() ? "" : it->second.masterPage;
    }
    // A name without a font declaration is taken to be the family itself.
    std::string FontFamily(const std::string &fontName) const {
        const auto it = fonts_.find(fontName);
        return it == fonts_.end() ? fontName : it->second;
    }

private:
    std::map<std::string, Style> styles_;
    std::map<std::string, Style> defaults_;
    std::map<std::string, std::string> fonts_;
};

// Walks the body (or a header, footer or note) of a document.
class Walker {
public:
    Walker(const Styles &styles, bool tabsRelativeToIndent)
        : styles_(styles), tabsRelativeToIndent_(tabsRelativeToIndent) {}

    std::vector<ParaLook> paragraphs;
    std::vector<NoteLook> notes;

    // Sections and lists are flattened: their paragraphs join the same vector in document order.
    // Other elements are passed over with all they contain.
    void Blocks(const xmlNode *parent) {
        for (const xmlNode *n = parent ? parent->children : nullptr; n; n = n->next) {
            if (Is(n, kText, "p") || Is(n, kText, "h")) {
                Paragraph(n);
            } else if (Is(n, kText, "section") || Is(n, kText, "list") ||
                       Is(n, kText, "list-item")) {
                Blocks(n);
            }
        }
    }

private:
    std::string TextProp(const std::vector<std::string> &spans, const std::string &paraStyle,
                         const std::string &key) const {
        // The innermost span is asked first, each through its own parents and the text default,
        // and the paragraph style last. An empty value counts as not set and lets the search go on
        // outwards.
        for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
            const std::string v = styles_.Find("text", *it, "text:" + key);
            if (!v.empty()) return v;
        }
        return styles_.Find("paragraph", paraStyle, "text:" + key);
    }

    CharLook Look(const std::vector<std::string> &spans, const std::string &paraStyle) const {
        auto prop = [&](const char *key) { return TextProp(spans, paraStyle, key); };
        CharLook c;
        const std::string weight = prop("fo:font-weight");
        // The weight may be a word or a number: "700" is bold, "400" isn't, and "normal" reads as
        // 0 and isn't either.
        c.bold = weight == "bold" || (!weight.empty() && std::atoi(weight.c_str()) >= 600);
        c.italic = prop("fo:font-style") == "italic" || prop("fo:font-style") == "oblique";
        const std::string line = prop("style:text-line-through-style");
        c.strike = !line.empty() && line != "none";
        c.outline = prop("style:text-outline") == "true";
        const std::string shadow = prop("fo:text-shadow");
        c.shadow = !shadow.empty() && shadow != "none";
        const std::string under = prop("style:text-underline-style");
        // The line style decides whether there is an underline at all; the type and mode only tell
        // which. A double line over words alone is reported as "double", as the type is tested
        // first.
        if (!under.empty() && under != "none") {
            c.underline = prop("style:text-underline-type") == "double"             ? "double"
                          : prop("style:text-underline-mode") == "skip-white-space" ? "words"
                                                                                    : "single";
        }
        const std::string position = prop("style:text-position");
        // The position is a word or a percentage, often followed by a size: "super 58%" and "33%
        // 58%" give 1, "-33% 58%" gives -1 and "0% 100%" stays at the default. `atof` stops after
        // the first number, so the size has no effect.
        if (position.rfind("super", 0) == 0) c.position = 1;
        else if (position.rfind("sub", 0) == 0) c.position = -1;
        else if (!position.empty() && std::atof(position.c_str()) > 0) c.position = 1;
        else if (!position.empty() && std::atof(position.c_str()) < 0) c.position = -1;
        c.sizePt = Twips(prop("fo:font-size")) / 20;
        c.font = styles_.FontFamily(prop("style:font-name"));
        return c;
    }

    void Paragraph(const xmlNode *p) {
        ParaLook look;
        const std::string style = Get(p, kText, "style-name");
        auto prop = [&](const char *key) {
            return styles_.Find("paragraph", style, std::string("paragraph:") + key);
        };
        const std::string align = prop("fo:text-align");
        look.align = align == "end" || align == "right" ? "right"
                     : align == "center"                ? "center"
                     : align == "justify"               ? "justify"
                                                        : "left";
        look.left = Twips(prop("fo:margin-left"));
        look.right = Twips(prop("fo:margin-right"));
        // The indent in the file counts from the left margin; `firstLine` doesn't. A margin of
        // 0.5in and an indent of -0.25in give 720 - 360 = 360.
        look.firstLine = look.left + Twips(prop("fo:text-indent"));
        look.pageBreakBefore = prop("fo:break-before") == "page";
        const std::string exact = prop("fo:line-height");
        const std::string atLeast = prop("style:line-height-at-least");
        // A percentage or "normal" isn't a fixed height, so it falls through to the minimum
        // height, and without one the spacing keeps its default. The emptiness test must come
        // first, as `back` needs a character.
        if (!exact.empty() && exact.back() != '%' && exact != "normal") {
            look.spacing = "exact";
            look.pitch = Twips(exact);
        } else if (!atLeast.empty()) {
            look.spacing = "at-least";
            look.pitch = Twips(atLeast);
        }
        for (const xmlNode *t = styles_.Tabs(style) ? styles_.Tabs(style)->children : nullptr; t;
             t = t->next) {
            if (!Is(t, kStyle, "tab-stop")) continue;
            TabLook tab;
            // Set only if present, so that a stop without a type keeps the default of `TabLook`
            // instead of "".
            if (Has(t, kStyle, "type")) tab.type = Get(t, kStyle, "type");
            tab.alignChar = Get(t, kStyle, "char");
            const std::string leader = Get(t, kStyle, "leader-style");
            tab.dotLeader = (leader == "dotted") || Get(t, kStyle, "leader-text") == ".";
            // Brings both conventions to positions from the margin: with an indent of 720, a
            // relative stop at 1440 becomes 2160. `look.left` must already be set here.
            tab.position =
                Twips(Get(t, kStyle, "position")) + (tabsRelativeToIndent_ ? look.left : 0);
            look.tabs.push_back(tab);
        }
        look.masterPage = styles_.MasterPage(style);
        std::vector<std::string> spans;
        Inline(p, style, spans, look);
        paragraphs.push_back(std::move(look));
    }

    // Text and looks grow together, so `chars[i]` describes `text[i]`. Tabs, spaces and line
    // breaks go through here too and get a look like any letter.
    void Add(ParaLook &look, char32_t c, const std::vector<std::string> &spans,
             const std::string &style) {
        look.text.push_back(c);
        look.chars.push_back(Look(spans, style));
    }

    void Inline(const xmlNode *parent, const std::string &style, std::vector<std::string> &spans,
                ParaLook &look) {
        for (const xmlNode *n = parent->children; n; n = n->next) {
            if (n->type == XML_TEXT_NODE) {
                for (char32_t c : Utf32(reinterpret_cast<const char *>(n->content)))
                    Add(look, c, spans, style);
            } else if (Is(n, kText, "s")) {
                // One element stands for several spaces: a count of 3 adds three, and no count
                // means one.
                const std::string count = Get(n, kText, "c");
                const int k = count.empty() ? 1 : std::atoi(count.c_str());
                for (int i = 0; i < k; ++i) Add(look, ' ', spans, style);
            } else if (Is(n, kText, "tab")) {
                Add(look, '\t', spans, style);
            } else if (Is(n, kText, "line-break")) {
                Add(look, '\n', spans, style);
            } else if (Is(n, kText, "span") || Is(n, kText, "a")) {
                // A link is treated as a span. An element without a style name still pushes "", so
                // that the pop below has its match.
                spans.push_back(Get(n, kText, "style-name"));
                Inline(n, style, spans, look);
                spans.pop_back();
            } else if (Is(n, kText, "note")) {
                // A walker of its own keeps the note's paragraphs out of the body. Nothing is
                // added to `look` here, so the note's mark leaves no character in the paragraph's
                // text.
                Walker inner(styles_, tabsRelativeToIndent_);
                inner.Blocks(Child(n, kText, "note-body"));
                NoteLook note;
                note.noteClass = Get(n, kText, "note-class");
                for (size_t i = 0; i < inner.paragraphs.size(); ++i) {
                    if (i) note.text.push_back('\n');
                    note.text += inner.paragraphs[i].text;
                }
                notes.push_back(std::move(note));
            }
        }
    }

    const Styles &styles_;
    bool tabsRelativeToIndent_;
};

// LibreOffice keeps in settings.xml whether tab positions count from the paragraph's indent
// (its default for its own documents) or from the margin (what it sets for imported RTF).
bool TabsRelativeToIndent(const std::string &settings) {
    Doc doc = Parse(settings);
    // Settings that are absent or unreadable count the same as settings without the item: relative
    // to the indent.
    if (!doc) return true;
    bool relative = true;
    // The item may sit at any depth, so the whole tree is searched, with an explicit stack in
    // place of recursion.
    std::vector<const xmlNode *> stack{xmlDocGetRootElement(doc.get())};
    while (!stack.empty()) {
        const xmlNode *n = stack.back();
        stack.pop_back();
        for (const xmlNode *c = n->children; c; c = c->next) stack.push_back(c);
        if (Is(n, kConfig, "config-item") && Get(n, kConfig, "name") == "TabsRelativeToIndent") {
            xmlChar *v = xmlNodeGetContent(n);
            relative = v && std::strcmp(reinterpret_cast<const char *>(v), "true") == 0;
            xmlFree(v);
        }
    }
    return relative;
}

}  // namespace

// An empty result can mean a missing archive, a missing entry or an empty one; `found` is there to
// tell whether the entry was opened.
std::string ZipEntry(const std::string &path, const std::string &name, bool *found) {
    if (found) *found = false;
    int error = 0;
    zip_t *zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip) return "";
    std::string out;
    zip_stat_t st;
    if (zip_stat(zip, name.c_str(), 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(zip, name.c_str(), 0)) {
            out.resize(st.size);
            const zip_int64_t n = zip_fread(f, out.data(), st.size);
            // Cuts the buffer to what was really read; a failed read returns a negative count and
            // leaves it empty.
            out.resize(n < 0 ? 0 : static_cast<size_t>(n));
            zip_fclose(f);
            if (found) *found = true;
        }
    }
    zip_close(zip);
    return out;
}

OfficeDocument ReadOdt(const std::string &path) {
    OfficeDocument result;
    Doc content = Parse(ZipEntry(path, "content.xml"));
    Doc styles = Parse(ZipEntry(path, "styles.xml"));
    // Both parts are required, and the caller learns of a failure through `error` alone. The
    // settings aren't checked here because they have a fallback.
    if (!content || !styles) {
        result.error = path + ": content.xml or styles.xml is missing or not well-formed";
        return result;
    }
    const xmlNode *contentRoot = xmlDocGetRootElement(content.get());
    const xmlNode *stylesRoot = xmlDocGetRootElement(styles.get());
    Styles all;
    all.AddFonts(Child(stylesRoot, kOffice, "font-face-decls"));
    all.AddFonts(Child(contentRoot, kOffice, "font-face-decls"));
    all.Add(Child(stylesRoot, kOffice, "styles"));
    all.Add(Child(stylesRoot, kOffice, "automatic-styles"));
    // Both files can define an automatic style of the same name, say "P1", with different
    // properties. The copy taken here lets the body see the one from content.xml, while `all`
    // keeps the one from styles.xml for the headers and footers below.
    Styles contentStyles = all;
    contentStyles.Add(Child(contentRoot, kOffice, "automatic-styles"));
    const bool relative = TabsRelativeToIndent(ZipEntry(path, "settings.xml"));

    Walker body(contentStyles, relative);
    body.Blocks(Child(Child(contentRoot, kOffice, "body"), kOffice, "text"));
    result.paragraphs = std::move(body.paragraphs);
    result.notes = std::move(body.notes);

    // The page style of the first paragraph (LibreOffice names it there), else "Standard".
    std::string master = result.paragraphs.empty() ? "" : result.paragraphs.front().masterPage;
    if (master.empty()) master = "Standard";
    std::string layout;
    for (const xmlNode *m =
             Child(Child(stylesRoot, kOffice, "master-styles"), kStyle, "master-page")
                 ? Child(stylesRoot, kOffice, "master-styles")->children
                 : nullptr;
         m; m = m->next) {
        if (!Is(m, kStyle, "master-page") || Get(m, kStyle, "name") != master) continue;
        layout = Get(m, kStyle, "page-layout-name");
        for (const char *part : {"header", "header-left", "footer", "footer-left"}) {
            const xmlNode *n = Child(m, kStyle, part);
            // A part that is absent or switched off gets no entry in `running`, unlike one that is
            // shown but has no text.
            if (!n || Get(n, kStyle, "display") == "false") continue;
            Walker w(all, relative);
            w.Blocks(n);
            std::u32string text;
            for (size_t i = 0; i < w.paragraphs.size(); ++i) {
                if (i) text.push_back('\n');
                text += w.paragraphs[i].text;
            }
            result.running[part] = text;
        }
    }
    for (const xmlNode *l = Child(stylesRoot, kOffice, "automatic-styles")
                                ? Child(stylesRoot, kOffice, "automatic-styles")->children
                                : nullptr;
         l; l = l->next) {
        // The layout's name comes from the master page, so this loop has to follow the one above.
        if (!Is(l, kStyle, "page-layout") || Get(l, kStyle, "name") != layout) continue;
        // May be null; the attributes then read as "" and the measures become 0.
        const xmlNode *p = Child(l, kStyle, "page-layout-properties");
        result.pageWidth = Twips(Get(p, kFo, "page-width"));
        result.pageHeight = Twips(Get(p, kFo, "page-height"));
        result.marginLeft = Twips(Get(p, kFo, "margin-left"));
        result.marginRight = Twips(Get(p, kFo, "margin-right"));
        result.marginTop = Twips(Get(p, kFo, "margin-top"));
        result.marginBottom = Twips(Get(p, kFo, "margin-bottom"));
        if (const xmlNode *rule = Child(p, kStyle, "footnote-sep")) {
            result.footnoteRule = Get(rule, kStyle, "rel-width");
        }
        if (const xmlNode *header = Child(l, kStyle, "header-style")) {
            const xmlNode *hp = Child(header, kStyle, "header-footer-properties");
            if (hp) result.headerSpacing = Twips(Get(hp, kFo, "margin-bottom"));
        }
    }
    return result;
}

std::string Utf8(const std::u32string &s) {
    std::string out;
    for (char32_t c : s) host::AppendUtf8(out, c);
    return out;
}

std::u32string Utf32(const std::string &s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto *p = reinterpret_cast<const uint8_t *>(s.data()) + i;
        const size_t len = host::Utf8SequenceLength(p, s.size() - i);
        // A length of 0 marks a byte that starts no valid sequence. It becomes U+FFFD and the loop
        // moves on by one byte, so it can't stall and the text after it is still read.
        out.push_back(len == 0 ? char32_t{0xFFFD} : host::DecodeUtf8(p, len));
        i += len == 0 ? 1 : len;
    }
    return out;
}

double Twips(const std::string &length) {
    if (length.empty()) return 0;
    char *end = nullptr;
    const double v = std::strtod(length.c_str(), &end);
    // The unit is all that follows the number and must match exactly. "2.54cm" gives 1440, "12pt"
    // gives 240, and a word such as "normal" gives 0 since no number is read. With any other
    // ending the bare number is returned, so "50%" would give 50; `Paragraph` therefore sorts out
    // percentages before it converts a line height.
    const std::string unit = end ? end : "";
    if (unit == "in") return v * 1440;
    if (unit == "cm") return v * 1440 / 2.54;
    if (unit == "mm") return v * 144 / 2.54;
    if (unit == "pt") return v * 20;
    if (unit == "pc") return v * 240;
    return v;
}

}  // namespace mwp1::test
