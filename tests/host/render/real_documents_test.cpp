// Real documents (tests/data/real/, with their origin and licence in its README) in every
// output: text, HTML, the trace and the bid.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/bid/identify.h"
#include "host/render/text_renderer.h"
#include "host/render/trace_renderer.h"
#include "tests/host/render/render.h"

namespace mwp1::test {
namespace {

Bytes RealDocument(const std::string &name) {
    std::ifstream in(std::string(MWP1_TEST_DATA_DIR) + "/real/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Converted(const Bytes &doc,
                      std::unique_ptr<host::DocumentSink> (*make)(std::ostream &)) {
    std::ostringstream out;
    auto sink = make(out);
    host::MemoryHostFile file(doc);
    EXPECT_TRUE(host::ConvertDocument(Filter(), file, *sink).ok());
    return out.str();
}

std::string Trace(const Bytes &doc) {
    std::ostringstream out;
    auto writer = host::MakeTraceWriter(out);
    host::ConvertOptions options;
    options.observer = writer.get();
    host::DocumentSink nothing;
    host::MemoryHostFile file(doc);
    EXPECT_TRUE(host::ConvertDocument(Filter(), file, nothing, options).ok());
    return out.str();
}

// "Fridrich Ütrba" in 9 and 24 points, in two faces the font table does not hold (209, 213):
// the text keeps its characters, the page its sizes in the document's default face, and the
// trace says what the numbers are not.
TEST(RealDocuments, Wp1ReadsInEveryOutput) {
    const Bytes doc = RealDocument("WP1.wpd");
    ASSERT_EQ(doc.size(), 64u);

    EXPECT_EQ(Converted(doc, host::MakeTextRenderer), "Fridrich \xC3\x9Ctrba\n");

    const std::string html = Html(doc);
    EXPECT_NE(html.find("<p><span style=\"font-size:9pt\">Fridrich </span>"
                        "<span style=\"font-size:24pt\">\xC3\x9Ctrba</span></p>"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("class=\"f209\""), std::string::npos);
    EXPECT_EQ(html.find("class=\"f213\""), std::string::npos);

    const std::string trace = Trace(doc);
    // clang-format off
    for (const char *line : {
             "{\"call\":\"OutFont\",\"args\":[209],\"meaning\":\"not in the font table (font "
             "0x07D1)\"}\n"
             "{\"call\":\"OutCharHeight\",\"args\":[18]}\n"
             "{\"call\":\"OutChar\",\"args\":[70],\"char\":\"F\"}\n",
             "{\"call\":\"OutChar\",\"args\":[32],\"char\":\" \"}\n"
             "{\"call\":\"OutCharHeight\",\"args\":[48]}\n"
             "{\"call\":\"OutFont\",\"args\":[213],\"meaning\":\"not in the font table (font "
             "0x07D5)\"}\n"
             "{\"call\":\"OutChar\",\"args\":[134],\"char\":\"\xC3\x9C\"}\n",
             "{\"call\":\"OutFont\",\"args\":[3],\"meaning\":\"Geneva\"}\n",
             "{\"call\":\"OutBreak\",\"args\":[2,0],\"result\":0,\"meaning\":\"end of document\"}\n",
         }) {
        // clang-format on
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\nnot in:\n" << trace;
    }

    const host::Bid bid = host::IdentifyBytes(doc.data(), doc.size());
    EXPECT_TRUE(bid.isMacWordPerfect1) << bid.verdict;
    EXPECT_EQ(bid.verdict.find("damaged"), std::string::npos) << bid.verdict;
}

}  // namespace
}  // namespace mwp1::test
