// A strict reader of the pages the HTML renderer writes: it finds what a browser would repair
// (unclosed or misnested elements, a block inside a paragraph, a raw '&' or '<' in text,
// duplicate ids, links to nowhere) and lets tests look at the elements.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace mwp1::test {

struct HtmlElement {
    std::string name;
    std::string attributes;  // as written, e.g. ` class="f2" style="font-size:9pt"`
    std::string text;        // the text directly and indirectly inside it, entities as written
    std::vector<std::string> ancestors;  // names, outermost first
    std::string Attribute(const std::string &key) const;
};

struct HtmlPage {
    std::vector<std::string> problems;  // empty for a well-formed page
    std::vector<HtmlElement> elements;  // in document order
    std::string style;                  // the contents of <style>

    std::vector<const HtmlElement *> All(const std::string &name,
                                         const std::string &cls = "") const;
};

HtmlPage ReadHtml(const std::string &html);

// Runs a shell command, returns what it wrote on standard output; *status is pclose's.
std::string RunCommand(const std::string &command, int *status);

// The full path of the first of `names` found on PATH, or "".
std::string FindProgram(std::initializer_list<const char *> names);

}  // namespace mwp1::test
