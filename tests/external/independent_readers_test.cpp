// Pictures checked against independent programs: ImageMagick writes PICT version 2 bitmaps that
// the reader must decode to the very pixels they were made from, and reads the project's own
// pictures to the pixels the reader decodes; LibreOffice renders the RTF and OpenDocument
// outputs with the picture in them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/pict/pict_reader.h"
#include "host/pict/png_writer.h"
#include "testkit/run_program.h"
#include "testkit/document_builder.h"
#include "testkit/files.h"
#include "testkit/pict_writer.h"
#include "testkit/scratch_folder.h"

namespace {

using mwp1::host::pict::Bitmap;
using mwp1::host::pict::Canvas;
using mwp1::host::pict::PictInfo;
using mwp1::host::pict::ReadPict;
using mwp1::test::Bytes;
using mwp1::test::ProgramResult;
using mwp1::test::ReadFile;
using mwp1::test::RunProgram;

// The bitmaps' pixels, row after row, as RGB.
class PixelCanvas : public Canvas {
public:
    std::string rgb;
    int width = 0, height = 0;
    uint16_t opcode = 0;
    bool BeginBitmap(const Bitmap &b) override {
        opcode = b.opcode;
        width = b.width;
        height = b.height;
        return true;
    }
    void BitmapRow(const uint8_t *row) override {
        rgb.append(reinterpret_cast<const char *>(row), static_cast<size_t>(width) * 3);
    }
};

class IndependentReaders : public ::testing::Test {
protected:
    // `doc` converted to `output` by mwp1, printed by LibreOffice, its first page as a PNG at
    // 72 pixels an inch; the PNG's path.
    std::string Render(const std::string &name, const Bytes &doc, const char *output) {
        const std::string wp = dir_ + "/" + name + ".wp";
        const std::string converted = dir_ + "/" + name + "." + output;
        mwp1::test::WriteFile(wp, doc);
        const ProgramResult c = RunProgram(MWP1_EXE, {output, "--force", "--filter",
                                                      MWP1_FILTER_PATH, wp, "-o", converted});
        EXPECT_EQ(c.status, 0) << c.err;
        const ProgramResult pdf =
            RunProgram("soffice", {"--headless", "-env:UserInstallation=file://" + dir_ + "/lo",
                                   "--convert-to", "pdf", "--outdir", dir_, converted});
        EXPECT_EQ(pdf.status, 0) << pdf.err;
        const ProgramResult png =
            RunProgram("pdftoppm", {"-r", "72", "-png", "-singlefile", dir_ + "/" + name + ".pdf",
                                    dir_ + "/" + name});
        EXPECT_EQ(png.status, 0) << png.err;
        return dir_ + "/" + name + ".png";
    }

    // ImageMagick's count of pixels that differ by more than the fuzz.
    static long Differing(const std::string &a, const std::string &b) {
        const ProgramResult r =
            RunProgram("compare", {"-metric", "AE", "-fuzz", "30%", a, b, "null:"});
        return std::atol(r.err.c_str());
    }

    // The test's folder, removed with what it holds; the test fails when it cannot be made.
    const mwp1::test::ScratchFolder scratch_{"pict-readers"};
    const std::string dir_ = scratch_.path();
};

// Pixels of a test image: `colours` distinct colours in bands, so that ImageMagick writes an
// indexed pixel map for few colours and direct pixels for many.
std::string Image(int width, int height, int colours) {
    std::string rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int c = (x + y * width) % colours;
            rgb.push_back(static_cast<char>(c * 37 % 256));
            rgb.push_back(static_cast<char>(c * 91 % 256));
            rgb.push_back(static_cast<char>(255 - c * 13 % 256));
        }
    }
    return rgb;
}

TEST_F(IndependentReaders, ImageMagickBitmapsDecodeToTheirPixels) {
    struct Case {
        const char *what;
        int width, height, colours;
        const char *type;  // ImageMagick's -type
        uint16_t opcode;   // what ImageMagick is expected to have written
    };
    const std::vector<Case> cases = {
        {"few colours: an indexed pixel map", 37, 9, 5, "Palette", 0x98} /* PackBitsRect */,
        {"many colours: direct pixels", 300, 20, 6000, "TrueColor", 0x9A} /* DirectBitsRect */,
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pixels = Image(c.width, c.height, c.colours);
        std::string png;
        mwp1::host::pict::PngWriter writer(png, c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            writer.Row(reinterpret_cast<const uint8_t *>(pixels.data()) + y * c.width * 3);
        }
        writer.Finish();
        const std::string in = dir_ + "/x.png", out = dir_ + "/x.pict";
        mwp1::test::WriteFile(in, png);
        const ProgramResult r = RunProgram("convert", {in, "-type", c.type, "PICT:" + out});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string file = ReadFile(out);
        ASSERT_GT(file.size(), 512u);
        PixelCanvas canvas;
        const PictInfo info = ReadPict(reinterpret_cast<const uint8_t *>(file.data()) + 512,
                                       file.size() - 512, canvas);
        EXPECT_TRUE(info.ok) << info.error;
        EXPECT_EQ(info.version, 2);
        EXPECT_EQ(canvas.opcode, c.opcode);
        ASSERT_EQ(canvas.width, c.width);
        ASSERT_EQ(canvas.height, c.height);
        EXPECT_TRUE(canvas.rgb == pixels);
    }
}

TEST_F(IndependentReaders, ImageMagickReadsTheProjectsBitmapsAsTheReaderDoes) {
    mwp1::test::PictWriter w(2, {0, 0, 2, 4});
    w.IndexedPixMap({0, 0}, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0},
                    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}});
    const Bytes pict = w.Finish();
    mwp1::test::WriteFile(dir_ + "/p.pict", mwp1::test::PictWriter::AsFile(pict));
    const ProgramResult r = RunProgram("convert", {dir_ + "/p.pict", "-depth", "8", "RGB:-"});
    ASSERT_EQ(r.status, 0) << r.err;
    PixelCanvas canvas;
    ASSERT_TRUE(ReadPict(pict.data(), pict.size(), canvas).ok);
    EXPECT_TRUE(r.out == canvas.rgb) << r.out.size() << " bytes from ImageMagick";
}

// LibreOffice draws the RTF's picture with its own PICT reading (\\macpict) and the
// OpenDocument's from the project's drawing (its SVG): the two pages match within a tolerance,
// and both differ from the page without the picture by far more.
TEST_F(IndependentReaders, LibreOfficeDrawsThePictureAsTheProjectDoes) {
    if (!MWP1_ODT_BUILT) GTEST_SKIP() << "this build of mwp1 writes no OpenDocument (no libzip)";
    auto page = [&](bool withPicture) {
        mwp1::test::PictWriter w(1, {0, 0, 100, 200});
        w.PenSize(2, 2).Shape(0x30, 0, {0, 0, 100, 200}).PenSize(1, 1);
        w.Shape(0x30, 1, {10, 10, 40, 60}).Shape(0x50, 1, {50, 10, 90, 60});
        w.Arc(1, {50, 70, 90, 110}, 45, 270)
            .Polygon(1, {{55, 120}, {90, 120}, {90, 150}, {55, 120}});
        w.PenSize(3, 3).Line({20, 140}, {45, 195});
        mwp1::test::DocumentBuilder b;
        b.Text("Picture").Paragraph();
        if (withPicture) b.Picture(200, 100, w.Finish());
        b.Paragraph().Text("End").Paragraph();
        return b.Build();
    };
    const std::string odt = Render("odt", page(true), "odt");
    const std::string rtf = Render("rtf", page(true), "rtf");
    const std::string bare = Render("bare", page(false), "odt");
    const long area = 200 * 100;  // the picture's, in pixels at 72 a inch
    EXPECT_LT(Differing(odt, rtf), area / 50);
    EXPECT_GT(Differing(odt, bare), area / 5);
    EXPECT_GT(Differing(rtf, bare), area / 5);
}

// ImageMagick's bitmap pictures, which LibreOffice shows from no \\macpict: the RTF gives each
// as PNG too (\\shppict, the picture itself in \\nonshppict), and LibreOffice shows the RTF's
// and the OpenDocument's alike.
TEST_F(IndependentReaders, LibreOfficeShowsBitmapPicturesFromTheRtfAsFromTheOdt) {
    if (!MWP1_ODT_BUILT) GTEST_SKIP() << "this build of mwp1 writes no OpenDocument (no libzip)";
    // Blocks of 30 x 30 pixels in four colours: a shift of a pixel in either rendering changes
    // only their edges.
    std::string pixels;
    const uint8_t colours[4][3] = {{200, 30, 30}, {30, 160, 60}, {40, 40, 220}, {250, 200, 0}};
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            pixels.append(reinterpret_cast<const char *>(colours[(x / 30 + y / 30) % 4]), 3);
        }
    }
    std::string png;
    mwp1::host::pict::PngWriter writer(png, 120, 60);
    for (int y = 0; y < 60; ++y) {
        writer.Row(reinterpret_cast<const uint8_t *>(pixels.data()) + y * 120 * 3);
    }
    writer.Finish();
    mwp1::test::WriteFile(dir_ + "/x.png", png);
    mwp1::test::DocumentBuilder with, without;
    with.Text("Bitmaps").Paragraph();
    without.Text("Bitmaps").Paragraph();
    for (const char *type : {"Palette", "TrueColor"}) {
        ASSERT_EQ(RunProgram("convert",
                             {dir_ + "/x.png", "-type", type, "PICT:" + dir_ + "/x.pict"})
                      .status,
                  0);
        const std::string file = ReadFile(dir_ + "/x.pict");
        with.Picture(120, 60, Bytes(file.begin() + 512, file.end())).Paragraph();
        without.Paragraph();
    }
    const std::string odt = Render("odt", with.Build(), "odt");
    const std::string rtf = Render("rtf", with.Build(), "rtf");
    const std::string bare = Render("bare", without.Build(), "odt");
    EXPECT_NE(ReadFile(dir_ + "/rtf.rtf")
                  .find("{\\*\\shppict{\\pict\\pngblip\\picw120\\pich60"
                        "\\picwgoal2400\\pichgoal1200\n"),
              std::string::npos);
    // The two layouts may place a picture a pixel apart: that changes the pixels along the
    // blocks' edges, a few hundred of the 14,400.
    const long area = 2 * 120 * 60;
    EXPECT_LT(Differing(odt, rtf), area / 20);
    EXPECT_GT(Differing(rtf, bare), area / 2);
}

// Chromium shows the HTML's picture at its size, where it stands: a picture that is one red
// rectangle of 200 x 100 points is a red box of 200 x 100 CSS points (267 x 133 pixels), left
// on the text's margin, below the paragraph before it and above the one after.
TEST_F(IndependentReaders, ChromiumShowsTheHtmlPictureAtItsPlaceAndSize) {
    mwp1::test::PictWriter w(2, {0, 0, 100, 200});
    w.ForeColour(255, 0, 0).Shape(0x30, 1, {0, 0, 100, 200});
    mwp1::test::DocumentBuilder b;
    b.Text("Before").Paragraph().Picture(200, 100, w.Finish()).Paragraph().Text("After");
    b.Paragraph();
    const std::string wp = dir_ + "/red.wp", html = dir_ + "/red.html", shot = dir_ + "/red.png";
    mwp1::test::WriteFile(wp, b.Build());
    ASSERT_EQ(RunProgram(MWP1_EXE, {"html", "--filter", MWP1_FILTER_PATH, wp, "-o", html}).status,
              0);
    std::vector<std::string> args = {"--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--hide-scrollbars",
                                     "--user-data-dir=" + dir_ + "/profile",
                                     "--window-size=900,700",
                                     "--screenshot=" + shot,
                                     "file://" + html};
    if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
    ASSERT_EQ(RunProgram("chromium", args).status, 0);
    // The box of the red pixels, and of the dark ones (the text) with the red ones made white.
    auto box = [&](const std::vector<std::string> &select) {
        std::vector<std::string> a = {shot};
        a.insert(a.end(), select.begin(), select.end());
        a.insert(a.end(), {"-trim", "-format", "%w %h %X %Y", "info:"});
        const std::string g = RunProgram("convert", a).out;
        int width = 0, height = 0, x = 0, y = 0;
        std::sscanf(g.c_str(), "%d %d %d %d", &width, &height, &x, &y);
        return std::vector<int>{width, height, x, y};
    };
    // The red pixels; then the text, once the red and its smoothed edges are white (and the
    // grey round the page is taken for white).
    const std::vector<int> red = box({"-fuzz", "20%", "-fill", "white", "+opaque", "#ff0000"});
    const std::vector<int> text =
        box({"-fuzz", "40%", "-fill", "white", "-opaque", "#ff0000", "-threshold", "50%"});
    EXPECT_NEAR(red[0], 267, 2);
    EXPECT_NEAR(red[1], 133, 2);
    EXPECT_NEAR(red[2], text[2], 2);                // on the text's left margin
    EXPECT_GT(red[3], text[3] + 10);                // below "Before"
    EXPECT_LT(red[3] + red[1], text[3] + text[1]);  // above "After"
}

}  // namespace
