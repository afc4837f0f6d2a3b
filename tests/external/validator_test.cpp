// The pages against an HTML checker that is not ours: Debian's tidy, which must find no error
// in the samples' pages nor in a document that uses every feature. (It warns about the empty
// spans that lay out tab leaders; those are valid HTML.) Skips, saying why, without tidy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "testkit/documents.h"
#include "tests/host/render/html/html_check.h"
#include "tests/host/render/render.h"
#include "testkit/scratch_folder.h"

namespace mwp1::test {
namespace {

TEST(HtmlValidator, TidyFindsNoErrorInThePages) {
    const std::string tidy = FindProgram({"tidy"});
    if (tidy.empty()) {
        GTEST_SKIP() << "tidy is not installed: scripts/install-deps.sh installs it (listed in "
                        "scripts/packages-html.txt)";
    }
    const Bytes everything = DocumentBuilder()
                                 .Raw(ShortLetter())
                                 .HardPage()
                                 .TabSet({{4, 100}, {7, 300}})
                                 .Text("a")
                                 .Tab()
                                 .Text("1.5")
                                 .Tab()
                                 .Text("b <&> c")
                                 .Paragraph()
                                 .Char(0x01)
                                 .HardSpace()
                                 .Byte(0xAC)
                                 .LineHeight(20)
                                 .Paragraph()
                                 .Build();
    const struct {
        const char *name;
        Bytes doc;
    } pages[] = {{"letter.wp", Sample("letter.wp")},
                 {"macbinary.wp", Sample("macbinary.wp")},
                 {"every feature", everything}};
    const ScratchFolder scratch("tidy");
    const std::string path = scratch / "page.html";
    for (const auto &page : pages) {
        SCOPED_TRACE(page.name);
        ASSERT_FALSE(page.doc.empty());
        std::ofstream(path) << Html(page.doc, page.name);
        int status = 0;
        const std::string report =
            RunCommand("'" + tidy + "' -errors -q '" + path + "' 2>&1", &status);
        std::istringstream lines(report);
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_EQ(line.find("Error:"), std::string::npos) << line;
            if (line.find("Warning:") != std::string::npos) {
                EXPECT_NE(line.find("trimming empty <span>"), std::string::npos) << line;
            }
        }
        EXPECT_LT(WEXITSTATUS(status), 2) << report;
    }
}

}  // namespace
}  // namespace mwp1::test
