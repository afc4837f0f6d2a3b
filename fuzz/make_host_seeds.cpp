// Writes the seeds of the host targets (host_targets.h): documents made by the project's
// document builder, wrapped by the tests' own MacBinary, BinHex and AppleSingle/AppleDouble
// writers and locked with the password lock, each behind the control bytes of its target.
// Usage: mwp1_fuzz_make_host_seeds FOLDER (one folder per target is made in it).
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/host_targets.h"
#include "testkit/document_builder.h"
#include "testkit/documents.h"
#include "testkit/mac_wrapper_writer.h"

namespace {

using mwp1::test::B;
using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;
using mwp1::test::MacFile;
using namespace mwp1::fuzz;

// One file to write: `target` names the folder, `name` the file in it. The bytes are the whole
// input, control bytes already in front, so main adds nothing to them. Two seeds sharing target
// and name would end up as one file, the later replacing the earlier.
struct Seed {
    const char *target;
    std::string name;
    Bytes bytes;
};

// Takes `a` by value, so a braced list of control bytes can be passed in and grown in place.
Bytes Cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// clang-format off
Bytes Codes() {
    return DocumentBuilder()
        .Margins(72, 90).Text("a").Paragraph()
        .TabSet({{1, 72}, {3, 144}}, {{2, 36}}).Text("b").Tab().Text("c").Paragraph()
        .Header(DocumentBuilder().Text("head").Paragraph().Build()).Header({})
        .Footnote(DocumentBuilder().Text("note").Paragraph().Build(), 2, 1)
        .LengthCode(0xDF, B("contents")).Raw({0xEA, 0x41, 0xEA})
        .ColumnDefinition(2).Byte(0x87).Text("left").Byte(0x8C).Text("right").Byte(0x88)
        .Text("end").Paragraph().Build();
}
// clang-format on

// A document cut inside a footnote whose length runs past the data: the walk's end.
Bytes CutInsideNote() {
    // The four bytes after 0xE2 are the length, high byte first: 0x00004000 is 16384, while just
    // 20 zeros and "b" follow.
    return DocumentBuilder()
        .Text("a")
        .Raw({0xE2, 0, 0, 0x40, 0})
        .Raw(Bytes(20, 0))
        .Text("b")
        .Build();
}

// The dates are constants, not the clock, so they do not change from run to run. The resource fork
// is filled even when `fork` is empty.
MacFile File(const Bytes &fork, const std::string &name) {
    MacFile f;
    f.name = name;
    f.dataFork = fork;
    f.resourceFork = B("a resource fork");
    f.created = 86400;
    f.modified = 0x7FFFFFFF;
    return f;
}

// The locked target's input: the password's length and bytes, then the file.
Bytes WithPassword(const std::string &password, const Bytes &file) {
    // The length is stored unmasked, so a password must keep to the 32 letters the target accepts.
    // "SECRET" gives the byte 6, six letters, then the file; an empty password gives a single 0
    // and the file. kLockedStampCheck stays off.
    Bytes out = {static_cast<uint8_t>(password.size())};
    out.insert(out.end(), password.begin(), password.end());
    return Cat(out, file);
}

std::vector<Seed> Seeds() {
    const Bytes letter = mwp1::test::ShortLetter();
    const Bytes codes = Codes();
    const Bytes everything = Cat(letter, codes);
    // A Mac Roman name with letters beyond ASCII (e acute, bullet).
    const std::string macName = "Caf\x8E \xA5 notes";
    std::vector<Seed> s;

    s.push_back({"macbinary", "letter", mwp1::test::WithMacBinaryHeader(letter, "Letter")});
    s.push_back({"macbinary", "mac-roman-name", mwp1::test::WithMacBinaryHeader(codes, macName)});
    s.push_back({"macbinary", "header-only", mwp1::test::WithMacBinaryHeader({}, "Empty")});

    const MacFile named = File(everything, macName);
    s.push_back({"binhex", "runs", mwp1::test::ToBinHex(named)});
    s.push_back({"binhex", "no-runs", mwp1::test::ToBinHex(named, false)});
    Bytes runs = letter;
    // 0x90 is the run marker of BinHex 4.0, so a literal one has to be escaped, and a run's count
    // is one byte, so a stretch beyond 255 cannot be written as a single run.
    for (size_t run : {3, 255, 600}) runs.insert(runs.end(), run, 0x90);
    s.push_back({"binhex", "escape-runs-after-mail",
                 Cat(B("From: someone\r\nSubject: the file\r\n\r\n"),
                     mwp1::test::ToBinHex(File(runs, "Runs")))});

    s.push_back({"apple", "single", mwp1::test::ToAppleSingle(named)});
    s.push_back({"apple", "double", mwp1::test::ToAppleDouble(named)});
    s.push_back({"apple", "single-empty-fork", mwp1::test::ToAppleSingle(File({}, "Empty"))});

    s.push_back({"identify", "letter", letter});
    s.push_back({"identify", "codes", codes});
    s.push_back({"identify", "macbinary", mwp1::test::WithMacBinaryHeader(letter, macName)});
    s.push_back({"identify", "plain-text", B("Dear reader,\nplain text only.\n")});

    // 0x02, 0x04 and 0x08 make 0x0E. kWalkFilterAbandoned is left out and added seed by seed,
    // because it changes how the walk finishes.
    const uint8_t every = kWalkMargins | kWalkSubdocs | kWalkAnchors;
    s.push_back({"code_walk", "codes", Cat({every, 0}, codes)});
    s.push_back({"code_walk", "letter-abandoned", Cat({every | kWalkFilterAbandoned, 3}, letter)});
    s.push_back({"code_walk", "cut-inside-note",
                 Cat({every | kWalkFilterAbandoned, 0}, CutInsideNote())});
    s.push_back({"code_walk", "macbinary",
                 Cat({kWalkAnchors, 7}, mwp1::test::WithMacBinaryHeader(codes, "Codes"))});

    s.push_back({"locked", "password",
                 WithPassword("SECRET", mwp1::test::Locked(letter, "SECRET"))});
    s.push_back({"locked", "wrong-password",
                 WithPassword("OTHER", mwp1::test::Locked(letter, "SECRET"))});
    s.push_back({"locked", "no-password", WithPassword("", mwp1::test::Locked(B("Short."), "K"))});
    // The document is locked first and wrapped second, so the header itself stays readable in
    // front of the locked bytes.
    s.push_back({"locked", "macbinary",
                 WithPassword("KEY",
                              mwp1::test::WithMacBinaryHeader(mwp1::test::Locked(codes, "KEY")))});

    for (const char *password : {"K", "LETTER", "A LONGER PASSWORD"}) {
        const Bytes locked = mwp1::test::Locked(letter, password);
        // This target's input begins at the stored check value, so the four bytes ahead of it are
        // dropped. The password's length, 1, 6 or 17, tells the file names apart; a new password
        // needs a new length.
        s.push_back({"recovery",
                     std::string("letter-") + std::to_string(std::string(password).size()),
                     Bytes(locked.begin() + 4, locked.end())});
    }

    // The index is the renderer value in the control byte, so the order must stay that of
    // host_targets.h, and the loop's bound of 5 must follow the list.
    static const char *const kRenderers[] = {"text", "html", "rtf", "odt", "trace"};
    for (uint8_t r = 0; r < 5; ++r) {
        s.push_back({"render", kRenderers[r], Cat({r, 1}, everything)});
        // The renderer values 0 to 4 lie below the flag 0x08, so the two combine without overlap:
        // rtf becomes 0x0A. The cast is needed because the OR yields an int, which a braced list
        // of bytes refuses.
        s.push_back({"render", std::string(kRenderers[r]) + "-stops",
                     Cat({static_cast<uint8_t>(r | kRenderStopAtBreaks), 0}, codes)});
    }
    s.push_back({"render", "html-binhex", Cat({1, 3}, mwp1::test::ToBinHex(named))});
    s.push_back({"render", "odt-applesingle-32-bit",
                 Cat({3 | kRender32BitFile, 5}, mwp1::test::ToAppleSingle(named))});
    s.push_back({"render", "text-macbinary-cut",
                 Cat({0, 0}, mwp1::test::WithMacBinaryHeader(CutInsideNote(), "Cut"))});
    return s;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const Seed &seed : Seeds()) {
        const std::string folder = std::string(argv[1]) + "/" + seed.target;
        // Makes one level only, so FOLDER itself must exist. The result is not looked at: when the
        // folder could not be made, the fopen below fails and reports it.
        mkdir(folder.c_str(), 0777);  // already there after the target's first seed
        const std::string path = folder + "/" + seed.name;
        std::FILE *out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        const bool written =
            std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), out) == seed.bytes.size();
        // fclose comes first in the test so that the file is closed even after a short write;
        // buffered bytes may also fail to reach the disk only at this point.
        if (std::fclose(out) != 0 || !written) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
