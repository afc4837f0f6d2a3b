// mwp1_make_batch FOLDER COUNT: writes COUNT small files in nested folders under FOLDER, for
// batch runs: documents of a few paragraphs (each different), some in MacBinary, BinHex and
// AppleSingle wrappers, some plain text, and an occasional empty file. The same arguments write
// the same files.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testkit/document_builder.h"
#include "testkit/mac_wrapper_writer.h"

namespace {

using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;

Bytes Document(unsigned n) {
    DocumentBuilder b;
    b.Font(static_cast<uint8_t>(1 + n % 16)).CharSize(static_cast<uint8_t>(10 + n % 8));
    for (unsigned p = 0; p < 1 + n % 4; ++p) {
        b.Text("Paragraph " + std::to_string(p) + " of document " + std::to_string(n) + ".");
        if (n % 3 == 0) b.Tab().Text("tabbed");
        b.Paragraph();
    }
    if (n % 5 == 0) b.Footnote(DocumentBuilder().Text("A note.").Build());
    return b.Build();
}

Bytes FileNumber(unsigned n) {
    const Bytes doc = Document(n);
    mwp1::test::MacFile mac;
    mac.name = "Document " + std::to_string(n);
    mac.dataFork = doc;
    switch (n % 10) {
    case 1: return mwp1::test::WithMacBinaryHeader(doc, mac.name);
    case 2: return mwp1::test::ToBinHex(mac);
    case 3: return mwp1::test::ToAppleSingle(mac);
    case 4: {
        const std::string text = "Plain notes number " + std::to_string(n) + ".\n";
        return Bytes(text.begin(), text.end());
    }
    default: return n % 97 == 0 ? Bytes{} : doc;
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mwp1_make_batch FOLDER COUNT\n");
        return 2;
    }
    const std::string root = argv[1];
    const unsigned count = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    mkdir(root.c_str(), 0777);
    for (unsigned n = 0; n < count; ++n) {
        // Folders three deep, the same file names in many of them.
        std::string path = root;
        for (unsigned level : {n % 7, n % 5, n % 3}) {
            path += "/d" + std::to_string(level);
            mkdir(path.c_str(), 0777);
        }
        path += "/file" + std::to_string(n / 100);
        path += "-" + std::to_string(n);
        const Bytes bytes = FileNumber(n);
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
