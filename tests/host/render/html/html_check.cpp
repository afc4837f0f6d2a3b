/*
 * Scans a page once from left to right, keeping a stack of open elements, and records each fault
 * as a text instead of stopping, except at a tag that never ends. Text is added to the elements
 * open around it, and each start tag stores its attributes and ancestors for later queries. Links
 * are checked after the scan, when all ids are known. The command helpers at the end are separate:
 * one runs a shell command, the other uses it to find a program.
 */
#include "tests/host/render/html/html_check.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace mwp1::test {
namespace {

// These have no end tag, so ReadHtml does not put them on its stack. A name added here must be in
// kKnown as well.
const std::set<std::string> kVoid = {"meta", "br", "hr"};
const std::set<std::string> kKnown = {
    "html",   "head",   "meta",  "title", "style", "body", "main", "article", "section",
    "header", "footer", "aside", "h2",    "div",   "p",    "span", "b",       "i",
    "u",      "s",      "sup",   "sub",   "a",     "br",   "hr"};
// Elements that may not stand inside a <p>: the parser would close the paragraph before them.
const std::set<std::string> kBlock = {"p",      "div",    "section", "article", "main",
                                      "header", "footer", "aside",   "h2",      "hr"};
// Only these named entities pass; a numeric reference such as &#160; is reported.
const std::set<std::string> kEntities = {"amp", "lt", "gt", "quot", "nbsp", "shy"};

// Matches whole class names: looking for "tab" in "tab-box tab" rejects the hit at 0, which a
// hyphen follows, and accepts the one at 8. cls must not be empty, or the search would not
// advance; All checks that first.
bool HasClass(const std::string &classes, const std::string &cls) {
    size_t at = 0;
    while ((at = classes.find(cls, at)) != std::string::npos) {
        const bool startOk = at == 0 || classes[at - 1] == ' ';
        const size_t end = at + cls.size();
        if (startOk && (end == classes.size() || classes[end] == ' ')) return true;
        at = end;
    }
    return false;
}

}  // namespace

std::string HtmlElement::Attribute(const std::string &key) const {
    // The leading space stops "id" from matching the end of a longer name such as "data-id". A
    // missing attribute and an empty one both give "".
    const std::string needle = " " + key + "=\"";
    const size_t at = attributes.find(needle);
    if (at == std::string::npos) return "";
    const size_t start = at + needle.size();
    return attributes.substr(start, attributes.find('"', start) - start);
}

// The pointers lead into this page's elements, so they hold only while the page lives and its list
// is unchanged.
std::vector<const HtmlElement *> HtmlPage::All(const std::string &name,
                                               const std::string &cls) const {
    std::vector<const HtmlElement *> out;
    for (const HtmlElement &e : elements) {
        if (e.name == name && (cls.empty() || HasClass(e.Attribute("class"), cls)))
            out.push_back(&e);
    }
    return out;
}

HtmlPage ReadHtml(const std::string &html) {
    HtmlPage page;
    auto problem = [&page](const std::string &p) { page.problems.push_back(p); };
    const std::string doctype = "<!DOCTYPE html>";
    if (html.compare(0, doctype.size(), doctype) != 0) problem("no <!DOCTYPE html> first");
    // Indexes, because pointers would dangle when page.elements grows.
    std::vector<size_t> open;  // indexes into page.elements
    std::set<std::string> ids;
    std::vector<std::string> hrefs;
    // Without the doctype the scan starts at 0, so the rest of the page is still checked.
    size_t i = html.compare(0, doctype.size(), doctype) == 0 ? doctype.size() : 0;
    auto addText = [&](const std::string &t) {
        for (size_t k : open) page.elements[k].text += t;
    };
    while (i < html.size()) {
        const char c = html[i];
        if (c == '&') {
            const size_t semi = html.find(';', i);
            const std::string name =
                semi == std::string::npos ? "" : html.substr(i + 1, semi - i - 1);
            // Also catches an '&' with no semicolon after it, whose name is empty. Only the '&' is
            // skipped, so scanning resumes at the next character.
            if (!kEntities.count(name)) {
                problem("raw or unknown '&' at " + std::to_string(i));
                ++i;
                continue;
            }
            addText(html.substr(i, semi - i + 1));
            i = semi + 1;
            continue;
        }
        if (c == '>') problem("raw '>' in text at " + std::to_string(i));
        if (c != '<') {
            addText(std::string(1, c));
            ++i;
            continue;
        }
        // Quotes are not considered here: a '>' inside an attribute value ends the tag early, and
        // the odd number of quotes left behind is reported below.
        const size_t close = html.find('>', i);
        if (close == std::string::npos) {
            problem("unterminated tag");
            break;
        }
        std::string tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool end = !tag.empty() && tag[0] == '/';
        if (end) tag.erase(0, 1);
        const size_t space = tag.find(' ');
        const std::string name = tag.substr(0, space);
        // Keeps the space before the first attribute, which Attribute needs in order to find it.
        const std::string attributes = space == std::string::npos ? "" : tag.substr(space);
        if (!kKnown.count(name)) problem("unknown element <" + name + ">");
        if (tag.find('<') != std::string::npos) problem("'<' inside tag <" + name + ">");
        if (std::count(attributes.begin(), attributes.end(), '"') % 2 != 0) {
            problem("unbalanced quotes in <" + name + ">");
        }
        if (end) {
            // A mismatched end tag leaves the stack alone: in <b><i></b> the </b> is reported and
            // both elements stay open.
            if (open.empty() || page.elements[open.back()].name != name) {
                problem("</" + name + "> closes " +
                        (open.empty() ? std::string("nothing")
                                      : "<" + page.elements[open.back()].name + ">"));
            } else {
                open.pop_back();
            }
            continue;
        }
        HtmlElement e;
        e.name = name;
        e.attributes = attributes;
        for (size_t k : open) e.ancestors.push_back(page.elements[k].name);
        if (kBlock.count(name) &&
            std::find(e.ancestors.begin(), e.ancestors.end(), "p") != e.ancestors.end()) {
            problem("<" + name + "> inside <p>");
        }
        const std::string id = e.Attribute("id");
        if (!id.empty() && !ids.insert(id).second) problem("duplicate id " + id);
        const std::string href = e.Attribute("href");
        // Only collected here, since a link may point forward to an id not read yet.
        if (!href.empty()) hrefs.push_back(href);
        page.elements.push_back(e);
        // Style rules are taken raw, so a '>' in them is not reported as text. The scan resumes at
        // </style>, which closes the element pushed below. If that tag is missing, the loop ends
        // and the element is reported as never closed.
        if (name == "style") {
            const size_t stop = html.find("</style>", i);
            page.style = html.substr(i, stop - i);
            i = stop;
        }
        if (!kVoid.count(name)) open.push_back(page.elements.size() - 1);
    }
    // Names only the innermost element left open.
    if (!open.empty()) problem("<" + page.elements[open.back()].name + "> never closed");
    for (const std::string &href : hrefs) {
        // A link must be '#' followed by a known id, so a bare "#" or an outside address is a
        // problem too.
        if (href.size() < 2 || href[0] != '#' || !ids.count(href.substr(1))) {
            problem("link to nowhere: " + href);
        }
    }
    return page;
}

// Standard error is not captured. If the pipe cannot be opened, the result is empty and *status is
// -1.
std::string RunCommand(const std::string &command, int *status) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *status = pclose(pipe);
    return out;
}

// Names are tried in the order given, so the preferred program goes first.
std::string FindProgram(std::initializer_list<const char *> names) {
    for (const char *name : names) {
        int status = 0;
        std::string path = RunCommand(std::string("command -v ") + name + " 2>/dev/null", &status);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        // Both tests are needed: the command must succeed and must have printed something once
        // line ends are trimmed.
        if (status == 0 && !path.empty()) return path;
    }
    return "";
}

}  // namespace mwp1::test
