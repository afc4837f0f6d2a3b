// Writes the fuzz seed corpus: documents made by the project's document builder, one or more per
// family of codes, with and without a MacBinary header, each behind a control block that picks a
// host behaviour (see harness.h). Usage: mwp1_fuzz_make_seeds DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "testkit/document_builder.h"

namespace {

using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;
using namespace mwp1::fuzz;

// The length is taken up to the terminating zero, which is left out, so a text with a zero byte
// inside has to be given through Raw instead.
Bytes Text(const char *s) { return Bytes(s, s + std::string(s).size()); }

// Written out as the control block followed directly by the document. The name is the file name in
// one flat directory, so it has to be unique among the seeds.
struct Seed {
    const char *name;
    Bytes control;  // kControlSize bytes
    Bytes document;
};

// Builds the block by position: the arguments fill bytes 0, 2 and 6 to 9, and the other six are
// the same for every seed. The stop mask goes in low byte first, so 0x1234 would be stored as
// 0x34, 0x12. The total of twelve has to match kControlSize, because the document follows with no
// separator.
Bytes Control(uint8_t mode, uint8_t faults = 0, uint16_t stopMask = 0, uint8_t fresh = 0,
              uint8_t same = 0) {
    return {mode,
            1,
            faults,
            3,
            2,
            4,
            static_cast<uint8_t>(stopMask),
            static_cast<uint8_t>(stopMask >> 8),
            fresh,
            same,
            7,
            0};
}

// Stops at every break, resumes in a fresh instance after every other one.
Bytes Stops() { return Control(kModeOpenBeforeResume, 0, 0xFFFF, 0x55, 0xAA); }

// Most families are a named document first and a seed second, because several documents are used
// again further down, in `everything` or under other control blocks. Each push copies the bytes,
// so the locals stay usable.
std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    const Bytes plain = Control(0);
    const Bytes stops = Stops();

    // clang-format off
    const Bytes prose = DocumentBuilder().Text("Dear reader,").Paragraph().Text("Two").Tab()
                            .Text("lines").Paragraph().Build();
    seeds.push_back({"text", plain, prose});
    // The same bytes as "text", so the two seeds differ only in the stops and resumes asked of the
    // host.
    seeds.push_back({"text-stops", stops, prose});

    const Bytes singles = DocumentBuilder()
                              .Raw({0x09, 0x0B, 0x0C, 0x0D, 0x2D, 0x89, 0x8F, 0xA0, 0xA9, 0xAA, 0xAB,
                                    0xAC, 0xAD, 0xAE, 0x00, 0x1F, 0x80, 0xCD, 0xD4, 0xFF})
                              .Paragraph().Byte(0x8C).Byte(0xB0).Build();
    seeds.push_back({"single-byte-codes", stops, singles});

    // Eight codes come before "all on" and eight before "off". Partners such as 0x94 and 0x95 sit
    // in different lists, so dropping a code from one list calls for dropping its partner from the
    // other.
    const Bytes attributes = DocumentBuilder()
                                 .Raw({0x9D, 0x94, 0xB2, 0x92, 0xB4, 0xB6, 0xBD, 0xBC})
                                 .Text("all on").Paragraph()
                                 .UnderlineStyle(2).Raw({0x9C, 0x95, 0xB3, 0x93, 0xB5, 0xB7, 0xB8, 0xB9})
                                 .Text("off").Paragraph().Build();
    seeds.push_back({"attributes", stops, attributes});

    // Each setting is followed by text and a paragraph end, which gives it something to act on.
    // The three alignments before "e" come back to back, so two of them are replaced before any
    // text is met.
    const Bytes paragraphFormat = DocumentBuilder()
                                      .Margins(72, 72).Indent(36).Text("a").Paragraph()
                                      .IndentBoth(36).FirstLineLeft(18).Text("b").Paragraph()
                                      .CentreParagraphOnce().Text("c").Paragraph()
                                      .FlushRightParagraphOnce().Text("d").Paragraph()
                                      .Alignment(1).Alignment(2).Alignment(3).Text("e").Paragraph()
                                      .Build();
    seeds.push_back({"paragraph-format", stops, paragraphFormat});

    // The zeros are deliberate edge values: LineHeight(0) comes right after a height of 14, and
    // Char(0) after two ordinary characters.
    const Bytes characterFormat = DocumentBuilder()
                                      .LineSpacing(3).LineHeight(14).LineHeight(0).Font(20)
                                      .CharSize(12).AlignChar(',').Char(0xA5).Char(0x2D).Char(0)
                                      .Text("x").Paragraph().Build();
    seeds.push_back({"character-format", stops, characterFormat});

    // The operands run from none to 148 bytes, and Bytes(4, 1) means four bytes of value 1. Each
    // size has to fit its code: one byte too few or too many would put the reader out of step for
    // the codes behind it, and for "after" at the end.
    const Bytes passedOver = DocumentBuilder()
                                 .Code(0xD2, {}).Code(0xCF, {1}).Code(0xC6, {1, 2}).Code(0xEC, {1, 2, 3})
                                 .Code(0xC7, Bytes(4, 1)).Code(0xE4, Bytes(5, 1)).Code(0xE9, Bytes(6, 1))
                                 .Code(0xC8, Bytes(6, 1)).Code(0xC5, Bytes(8, 1)).Code(0xE6, Bytes(9, 1))
                                 .Code(0xE5, Bytes(21, 1)).Code(0xDD, Bytes(22, 1))
                                 .Code(0xF1, Bytes(104, 1)).Code(0xE3, Bytes(148, 1))
                                 .Text("after").Paragraph().Build();
    seeds.push_back({"passed-over-codes", plain, passedOver});

    // The length codes carry 8, 0, 40 and 5 bytes. The raw bytes are four scanned codes, each
    // ended by its own opening value: 0xEA around two letters, 0xEB around 0xE1, 0xE2 and 0xE0,
    // which must be taken as contents and not as codes, 0xEE with nothing inside, and 0xEF around
    // 0x0A.
    const Bytes lengthAndScanned = DocumentBuilder()
                                       .LengthCode(0xDF, Text("contents")).LengthCode(0xF5, {})
                                       .LengthCode(0xFA, Bytes(40, 0x41)).LengthCode(0xFE, {1, 2, 3, 4, 5})
                                       .Raw({0xEA, 0x41, 0x42, 0xEA, 0xEB, 0xE1, 0xE2, 0xE0, 0xEB, 0xEE,
                                             0xEE, 0xEF, 0x0A, 0xEF})
                                       .Text("z").Paragraph().Build();
    seeds.push_back({"length-and-scanned-codes", stops, lengthAndScanned});

    // The empty second set follows a filled one, so going from some tab stops to none is covered
    // too.
    const Bytes tabs = DocumentBuilder()
                           .TabSet({{1, 72}, {3, 144}, {4, 216}, {7, 288}, {0xFE, 3277}}, {{2, 36}})
                           .Text("a").Tab().Text("b").Paragraph().AlignChar(',').TabSet({})
                           .Paragraph().Build();
    seeds.push_back({"tab-stops", stops, tabs});

    // After the first stretch from 0x87 to 0x88, 0x87 comes twice more, followed by 0xAF and 0xB0,
    // and the document ends without another 0x88.
    const Bytes columns = DocumentBuilder()
                              .ColumnDefinition(2).Byte(0x87).Indent(72).Text("left").Byte(0x0B)
                              .Byte(0x8C).Text("right").Byte(0x0C).Byte(0xAB).Byte(0xAE).Byte(0x88)
                              .Byte(0x87).Byte(0xAF).Byte(0x87).Byte(0xB0).Build();
    seeds.push_back({"columns", stops, columns});

    // The first header ends on 0x9D, an attribute code with no partner inside the header, so the
    // main text resumes after a sub-document that left its own state changed. An empty header and
    // an empty footnote cover contents of no length.
    const Bytes subdocuments =
        DocumentBuilder()
            .Text("main").Header(DocumentBuilder().Text("head").Paragraph().Byte(0x9D).Build())
            .Header({}).Text("x")
            .Footnote(DocumentBuilder().Text("note").Paragraph().Build(), 2, 1)
            .Footnote({}).Paragraph().Build();
    seeds.push_back({"subdocuments", stops, subdocuments});

    // Text follows both the inner footnote and the header, so the return from each level has
    // something to show.
    const Bytes nested =
        DocumentBuilder()
            .Header(DocumentBuilder().Text("h").Footnote(Text("inner")).Text("i").Build())
            .Text("after").Paragraph().Build();
    seeds.push_back({"nested-subdocuments", plain, nested});

    // A footnote that ends inside a damaged code, and one whose length is never met.
    const Bytes unmet = DocumentBuilder().Text("a").Raw({0xE2, 0, 0, 0, 5}).Raw(Bytes(30, 0))
                            .Text("runs to the end").Paragraph().Build();
    seeds.push_back({"unmet-subdocument-length", stops, unmet});

    // Three kinds of damage: 0xC2 is closed by 0xC3 instead of itself, 0xDF claims 0x80000000
    // bytes, a length with the top bit set, and 0xEA never finds its closing byte. The open 0xEA
    // has to come last, as its scan runs on over whatever follows.
    const Bytes damaged = DocumentBuilder().Text("ok").Paragraph().Raw({0xC2, 0, 36, 0xC3})
                              .Text("more").Raw({0xDF, 0x80, 0, 0, 0}).Text("tail").Raw({0xEA, 0x41})
                              .Build();
    seeds.push_back({"damaged-codes", stops, damaged});
    // clang-format on

    Bytes everything = prose;
    // Only documents with whole codes are joined here; the open 0xEA of `damaged` would scan on
    // into the document appended after it.
    for (const Bytes *b : {&singles, &attributes, &paragraphFormat, &characterFormat, &tabs,
                           &columns, &subdocuments}) {
        everything.insert(everything.end(), b->begin(), b->end());
    }
    seeds.push_back({"macbinary", stops,
                     mwp1::test::WithMacBinaryHeader(everything, "Letter", Bytes(64, 0x33))});
    seeds.push_back({"macbinary-short-fork", plain,
                     mwp1::test::WithMacBinaryHeader(prose, "Short", Text("resource fork"))});
    seeds.push_back({"empty", plain, {}});
    seeds.push_back({"no-section-routines",
                     Control(kModeNoSectionRoutines | kModeTabAlias, 0, 0xAAAA, 0xFF), tabs});

    // Host file faults over the same document.
    seeds.push_back({"faults-64-bit-short-reads",
                     Control(0, kFault64Bit | kFaultShortReads, 0x0F0F, 0x0F, 0xF0), everything});
    seeds.push_back({"faults-moved-wrong-tell",
                     Control(kModeOpenBeforeResume,
                             kFaultMovedPosition | kFaultWrongTell | kFaultAlternatingQuery, 0x3333,
                             0xFF, 0),
                     everything});
    seeds.push_back({"faults-failed-reads", Control(0, kFaultFailedReads, 0xFFFF, 0xFF, 0),
                     everything});
    // The one fault seed with a MacBinary header: its document starts 128 bytes into the file, so
    // refused seeks meet a start other than zero.
    seeds.push_back({"faults-refused-seeks",
                     Control(0, kFaultRefusedSeeks | kFaultMovedPosition, 0xFFFF, 0x11, 0),
                     mwp1::test::WithMacBinaryHeader(everything)});
    seeds.push_back({"faults-over-reported", Control(0, kFaultOverReportedCount), prose});

    // Allocation refusals: the instance, the input record, its buffer.
    for (uint8_t n = 0; n < 3; ++n) {
        static const char *const names[] = {"refuse-instance", "refuse-input", "refuse-buffer"};
        // The number of the allocation to refuse sits in the mode byte from bit 3 up: 0, 8 and 16
        // for n of 0, 1 and 2. The names above are in that same order.
        seeds.push_back({names[n], Control(static_cast<uint8_t>(kModeRefuseAllocation | (n << 3))),
                         prose});
    }

    // Hostile checkpoint blocks: all ones, and a block that claims a sub-document.
    Bytes ones(kStateBlockSize, 0xFF);
    // The block goes in front of the document, so the file reads control block, checkpoint block,
    // document.
    ones.insert(ones.end(), everything.begin(), everything.end());
    seeds.push_back({"hostile-all-ones", Control(kModeHostileBlock, 0, 0xFFFF), ones});
    Bytes inSubdoc(kStateBlockSize, 0);
    // Offsets into the checkpoint block are written as plain numbers, so they must follow any
    // change of its layout. The length is stored high byte first, which puts the 100 in the last
    // of its four bytes.
    inSubdoc[148] = 0;  // subdocLength 100
    inSubdoc[151] = 100;
    inSubdoc[157] = 0xE2;  // subdocKind
    inSubdoc.insert(inSubdoc.end(), subdocuments.begin(), subdocuments.end());
    seeds.push_back({"hostile-inside-subdocument",
                     Control(kModeHostileBlock | kModeOpenBeforeResume, 0, 0xFFFF), inSubdoc});
    return seeds;
}

}  // namespace

// The directory must exist already, since nothing here creates it. A wrong argument count returns
// 2, a file that cannot be opened returns 1 and leaves the earlier seeds in place.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const Seed &seed : Seeds()) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        std::FILE *out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        std::fwrite(seed.control.data(), 1, seed.control.size(), out);
        std::fwrite(seed.document.data(), 1, seed.document.size(), out);
        std::fclose(out);
    }
    return 0;
}
