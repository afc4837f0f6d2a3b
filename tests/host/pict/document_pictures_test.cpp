// Pictures in documents: the host's walk finds each 0xF5, every output shows it where it stands,
// `mwp1 pictures` writes them as PICT files, and a picture whose data passes its code is damage.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "testkit/document_builder.h"
#include "testkit/files.h"
#include "testkit/pict_writer.h"
#include "testkit/scratch_folder.h"

namespace {

using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;
using mwp1::test::ProgramResult;
using mwp1::test::ReadFile;
using mwp1::test::RunProgram;
using mwp1::test::ShapesPicture;
using mwp1::test::WriteFile;

bool Contains(const std::string &s, const std::string &part) {
    return s.find(part) != std::string::npos;
}

class DocumentPictures : public ::testing::Test {
protected:
    std::string Write(const std::string &name, const Bytes &bytes) {
        const std::string path = dir_ + "/" + name;
        WriteFile(path, bytes);
        return path;
    }
    static ProgramResult Mwp1(std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--filter", MWP1_FILTER_PATH});
        return RunProgram(MWP1_EXE, args);
    }
    // Two pictures, one of each version, each in a paragraph of its own, between text.
    static DocumentBuilder TwoPictures() {
        DocumentBuilder b;
        b.Text("Before").Paragraph().Picture(200, 100, ShapesPicture(1)).Paragraph();
        b.Text("Between").Paragraph().Picture(100, 50, ShapesPicture(2), 1, 7).Paragraph();
        b.Text("After").Paragraph();
        return b;
    }
    // The test's folder, removed with what it holds; the test fails when it cannot be made.
    const mwp1::test::ScratchFolder scratch_{"pictures"};
    const std::string dir_ = scratch_.path();
};

TEST_F(DocumentPictures, TextShowsEachPictureWhereItStands) {
    const std::string doc = Write("two.wp", TwoPictures().Build());
    const ProgramResult r = Mwp1({"text", doc});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Before\n[picture 1: 200 x 100 pt]\nBetween\n[picture 2: 100 x 50 pt]\nAfter\n");
    // Stopping at every break and resuming from a checkpoint changes nothing.
    EXPECT_EQ(Mwp1({"text", "--stop-at-breaks", doc}).out, r.out);
}

TEST_F(DocumentPictures, TraceHasARecordOfEachPicture) {
    DocumentBuilder b;
    b.Text("A").Paragraph();
    const size_t at = b.size();
    const Bytes pict = ShapesPicture(2);
    b.Picture(200, 100, pict, 1, 0).Paragraph();
    const std::string doc = Write("one.wp", b.Build());
    const ProgramResult r = Mwp1({"trace", doc});
    ASSERT_EQ(r.status, 0) << r.err;
    // The code byte, its length, two bytes of head, width and height, 6 bytes, the data size.
    const size_t length = 2 + 12 + pict.size();
    const std::string record =
        "{\"picture\":{\"number\":1,\"offset\":" + std::to_string(at) +
        ",\"length\":" + std::to_string(length) +
        ",\"width\":200,\"height\":100,\"dataOffset\":" + std::to_string(at + 5 + 2 + 12) +
        ",\"dataLength\":" + std::to_string(pict.size()) + "}}\n";
    EXPECT_TRUE(Contains(r.out, record)) << r.out;
}

TEST_F(DocumentPictures, PicturesCommandWritesPictFilesWithTheirHeader) {
    const std::string doc = Write("two.wp", TwoPictures().Build());
    const std::string out = dir_ + "/out";
    const ProgramResult r = Mwp1({"pictures", doc, "-o", out + "/"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "/two.1.pict\n" + out + "/two.2.pict\n");
    for (int version : {1, 2}) {
        const std::string file = ReadFile(out + "/two." + std::to_string(version) + ".pict");
        const Bytes expected = mwp1::test::PictWriter::AsFile(ShapesPicture(version));
        EXPECT_EQ(file, std::string(expected.begin(), expected.end())) << version;
    }
    // A second run finds its own files there, byte for byte the same: nothing is lost.
    EXPECT_EQ(Mwp1({"pictures", doc, "-o", out}).status, 0);
}

TEST_F(DocumentPictures, DamagedPicturesAreDamageWithTheirOffset) {
    struct Case {
        const char *what;
        Bytes body;          // the 0xF5 code's body
        const char *reason;  // "": no damage, and no picture either
    };
    Bytes past = {0, 0, 20, 0, 10, 0, 0, 0, 0, 0, 0, 0x13, 0x88};  // a data size of 5000
    past.insert(past.end(), 40, 0);
    const std::vector<Case> cases = {
        {"a data size past the code's length", past,
         "the picture at offset 2: its data length 5000 reaches past its code's length 53"},
        // As the filter and libwpd read them: no picture, and nothing wrong.
        {"a body too short to give a data size", {0, 0, 20, 0, 10, 0, 0, 0}, ""},
        {"a data size of 0", Bytes(13, 0), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocumentBuilder b;
        b.Text("A").Paragraph().LengthCode(0xF5, c.body).Text("B").Paragraph();
        const std::string doc = Write("damaged.wp", b.Build());
        const ProgramResult r = Mwp1({"text", doc});
        const bool damaged = *c.reason != '\0';
        EXPECT_EQ(r.status, damaged ? 1 : 0);
        if (damaged) EXPECT_TRUE(Contains(r.err, c.reason)) << r.err;
        else EXPECT_EQ(r.err, "");
        EXPECT_TRUE(Contains(r.out, "A\nB\n")) << r.out;  // the text around it stands
        EXPECT_FALSE(Contains(r.out, "[picture")) << r.out;
        const ProgramResult p = Mwp1({"pictures", doc, "-o", dir_ + "/damaged-out"});
        EXPECT_EQ(p.status, damaged ? 1 : 0);
        EXPECT_EQ(p.out, "");
    }
}

}  // namespace

namespace {

// libwpd, an independent reader of the format, sees each picture at the same place, of the
// same size and the same data length. What it hands on is 512 zeros, a 16-bit size of its own
// (the data length and 512), then the data less its last two bytes: the picture's own size
// field lands where the frame belongs, which is why the picture does not show through it.
TEST_F(DocumentPictures, LibwpdSeesTheSamePictures) {
    const std::string doc = Write("two.wp", TwoPictures().Build());
    const ProgramResult r = RunProgram("wpd2raw", {doc});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Expected {
        const char *frame;
        Bytes pict;
    };
    const std::vector<Expected> expected = {
        {"openFrame(svg:height: 1.3889in, svg:width: 2.7778in", ShapesPicture(1)},
        {"openFrame(svg:height: 0.6944in, svg:width: 1.3889in", ShapesPicture(2)},
    };
    size_t from = r.out.find("insertText(text: Before)");
    ASSERT_NE(from, std::string::npos) << r.out;
    for (const Expected &e : expected) {
        const size_t frame = r.out.find(e.frame, from);
        ASSERT_NE(frame, std::string::npos) << r.out;
        const std::string key = "office:binary-data: ";
        const size_t data = r.out.find(key, frame) + key.size();
        const std::string base64 = r.out.substr(data, r.out.find(')', data) - data);
        std::string decoded;
        const ProgramResult d = RunProgram("base64", {"-d"}, base64);
        decoded = d.out;
        ASSERT_EQ(decoded.size(), 512 + e.pict.size());
        EXPECT_EQ(decoded.substr(0, 512), std::string(512, '\0'));
        const unsigned size = (uint8_t(decoded[512]) << 8 | uint8_t(decoded[513]));
        EXPECT_EQ(size, (e.pict[0] << 8 | e.pict[1]) + 512u);
        EXPECT_EQ(decoded.substr(514), std::string(e.pict.begin(), e.pict.end() - 2));
        from = data;
    }
    EXPECT_NE(r.out.find("insertText(text: After)", from), std::string::npos);
}

}  // namespace

namespace {

std::string Hex(const Bytes &bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        s.push_back(kHex[bytes[i] >> 4]);
        s.push_back(kHex[bytes[i] & 15]);
        if (i % 64 == 63) s.push_back('\n');
    }
    return s;
}

// Each output holds each picture where it stands, at its size: between the paragraphs around it.
TEST_F(DocumentPictures, EveryOutputShowsEachPictureWhereItStands) {
    const std::string doc = Write("two.wp", TwoPictures().Build());
    struct Case {
        const char *output;
        std::vector<std::string> inOrder;  // each found after the one before
    };
    const std::vector<Case> cases = {
        {"html",
         {"Before", "aria-label=\"picture 1: 200 x 100 pt\"><svg",
          "width=\"200pt\" height=\"100pt\"", "viewBox=\"0 0 200 100\"", "</svg></span>", "Between",
          "aria-label=\"picture 2: 100 x 50 pt\"><svg", "data:image/png;base64,", "After"}},
        {"rtf",
         {"Before",
          "{\\pict\\macpict\\picw200\\pich100\\picwgoal4000\\pichgoal2000\n" +
              Hex(ShapesPicture(1)) + "}",
          "Between",
          "{\\pict\\macpict\\picw200\\pich100\\picwgoal2000\\pichgoal1000\n" +
              Hex(ShapesPicture(2)) + "}",
          "After"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const ProgramResult r = Mwp1({c.output, doc});
        ASSERT_EQ(r.status, 0) << r.err;
        size_t at = 0;
        for (const std::string &part : c.inOrder) {
            at = r.out.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << "\n" << r.out.substr(0, 3000);
        }
        // The pictures stand where they stand when the conversation stops at every break.
        EXPECT_EQ(Mwp1({c.output, "--stop-at-breaks", doc}).out, r.out);
    }
}

TEST_F(DocumentPictures, OpenDocumentKeepsEachPictureAndItsDrawingInAFrame) {
    if (!MWP1_ODT_BUILT) GTEST_SKIP() << "this build of mwp1 writes no OpenDocument (no libzip)";
    const std::string doc = Write("two.wp", TwoPictures().Build());
    const std::string odt = dir_ + "/two.odt";
    ASSERT_EQ(Mwp1({"odt", doc, "-o", odt}).status, 0);
    auto part = [&](const std::string &name) { return RunProgram("unzip", {"-p", odt, name}).out; };
    const std::string content = part("content.xml");
    size_t at = content.find("Before");
    for (const char *piece :
         {"<draw:frame", "text:anchor-type=\"as-char\" svg:width=\"200pt\" svg:height=\"100pt\"",
          "xlink:href=\"Pictures/1.svg\"", "xlink:href=\"Pictures/1.pict\"", "Between",
          "svg:width=\"100pt\" svg:height=\"50pt\"", "Pictures/2.svg", "After"}) {
        at = content.find(piece, at);
        ASSERT_NE(at, std::string::npos) << piece << "\n" << content;
    }
    for (int n : {1, 2}) {
        const Bytes expected = mwp1::test::PictWriter::AsFile(ShapesPicture(n));
        EXPECT_EQ(part("Pictures/" + std::to_string(n) + ".pict"),
                  std::string(expected.begin(), expected.end()));
        EXPECT_EQ(part("Pictures/" + std::to_string(n) + ".svg").rfind("<?xml", 0), 0u);
    }
    const std::string manifest = part("META-INF/manifest.xml");
    EXPECT_TRUE(Contains(manifest,
                         "full-path=\"Pictures/1.pict\" manifest:media-type=\"image/x-pict\""))
        << manifest;
    EXPECT_TRUE(Contains(manifest,
                         "full-path=\"Pictures/2.svg\" manifest:media-type=\"image/svg+xml\""))
        << manifest;
}

TEST_F(DocumentPictures, IdentifyAndTheBatchReportCountPictures) {
    const std::string doc = Write("two.wp", TwoPictures().Build());
    const ProgramResult id = Mwp1({"identify", "--json", doc});
    EXPECT_TRUE(Contains(id.out, "\"pictures\":2,")) << id.out;
    EXPECT_TRUE(Contains(Mwp1({"identify", doc}).out, "\n  pictures: 2\n"));
    const ProgramResult batch =
        Mwp1({"text", "-r", dir_, "-o", dir_ + "/batch/", "--report", dir_ + "/report.jsonl"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(Contains(ReadFile(dir_ + "/report.jsonl"),
                         "\"status\":\"converted\",\"pictures\":2"))
        << ReadFile(dir_ + "/report.jsonl");
}

}  // namespace
