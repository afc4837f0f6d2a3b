// Converting a document to HTML the way the command does: the real filter, loaded at run time,
// driven by the host's dispatcher, feeding the HTML renderer.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "host/convert/dispatcher.h"
#include "host/convert/filter_library.h"
#include "host/source/host_file.h"
#include "host/render/html/html_renderer.h"
#include "testkit/document_builder.h"
#include "testkit/loaded_filter.h"

namespace mwp1::test {

inline const host::FilterLibrary &Filter() { return LoadedFilter(); }

inline std::string Html(const Bytes &doc, const std::string &title = "Test") {
    std::ostringstream out;
    host::HtmlOptions options;
    options.title = title;
    auto sink = host::MakeHtmlRenderer(out, options);
    host::MemoryHostFile file(doc);
    host::ConvertDocument(Filter(), file, *sink);
    return out.str();
}

inline Bytes Sample(const std::string &name) {
    std::ifstream in(std::string(MWP1_SAMPLES_DIR) + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace mwp1::test
