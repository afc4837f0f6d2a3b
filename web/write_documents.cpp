// Writes the benchmark's documents for the page's benchmark (web/bench.js): KIND-NM.wp in the
// folder given, for each kind and size named, from the benchmark's fixed seed.
//   write_documents DIR KIND,KIND... MEGABYTES,MEGABYTES...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_documents.h"

namespace {

std::vector<std::string> Split(const std::string &list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) items.push_back(item);
    return items;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: write_documents DIR KIND,... MEGABYTES,...\n");
        return 2;
    }
    for (const std::string &name : Split(argv[2])) {
        mwp1::bench::DocumentKind kind;
        if (!mwp1::bench::KindFromName(name.c_str(), &kind)) {
            std::fprintf(stderr, "write_documents: no document kind %s\n", name.c_str());
            return 2;
        }
        for (const std::string &mb : Split(argv[3])) {
            const std::string path = std::string(argv[1]) + "/" + name + "-" + mb + "M.wp";
            const std::vector<uint8_t> bytes =
                mwp1::bench::MakeDocument(kind, std::strtoul(mb.c_str(), nullptr, 10) << 20);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "write_documents: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
