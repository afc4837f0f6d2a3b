// Replays inputs through the host targets (host_targets.h) without libFuzzer, so that the kept
// findings and the seeds run as an ordinary test with any compiler.
//
//   mwp1_fuzz_host_replay FOLDER...            every FOLDER holds one folder per target, named
//                                              after it (fuzz/host-corpus, fuzz/host-regressions)
//   mwp1_fuzz_host_replay --target NAME FILE...   the given files through one target
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/host_targets.h"

namespace {

namespace fs = std::filesystem;
using mwp1::fuzz::HostTarget;

struct Input {
    const HostTarget *target;
    fs::path path;
};

std::vector<fs::path> FilesIn(const fs::path &folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry &e : fs::directory_iterator(folder)) {
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The inputs of a folder of target folders; false (and a message) for a folder named after no
// target, so that a finding kept under a misspelt name is never silently skipped.
bool CollectTargetFolders(const fs::path &root, std::vector<Input> &inputs) {
    if (!fs::is_directory(root)) {
        std::fprintf(stderr, "not a folder: %s\n", root.string().c_str());
        return false;
    }
    std::vector<fs::path> folders;
    for (const fs::directory_entry &e : fs::directory_iterator(root)) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    for (const fs::path &folder : folders) {
        const HostTarget *target = mwp1::fuzz::FindHostTarget(folder.filename().string().c_str());
        if (target == nullptr || !fs::is_directory(folder)) {
            std::fprintf(stderr, "%s: not the folder of a host target\n", folder.string().c_str());
            return false;
        }
        for (const fs::path &file : FilesIn(folder)) inputs.push_back({target, file});
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<Input> inputs;
    if (argc >= 2 && std::strcmp(argv[1], "--target") == 0) {
        const HostTarget *target = argc >= 3 ? mwp1::fuzz::FindHostTarget(argv[2]) : nullptr;
        if (target == nullptr) {
            std::fprintf(stderr, "usage: %s --target NAME FILE...; the targets:", argv[0]);
            for (const HostTarget *t = mwp1::fuzz::kHostTargets; t->name; ++t) {
                std::fprintf(stderr, " %s", t->name);
            }
            std::fputc('\n', stderr);
            return 2;
        }
        for (int i = 3; i < argc; ++i) inputs.push_back({target, argv[i]});
    } else {
        for (int i = 1; i < argc; ++i) {
            if (!CollectTargetFolders(argv[i], inputs)) return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "nothing to replay\n");
        return 2;
    }
    for (const Input &input : inputs) {
        std::ifstream in(input.path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", input.path.string().c_str());
            return 2;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replaying %s through %s (%zu bytes)\n", input.path.string().c_str(),
                     input.target->name, bytes.size());
        input.target->run(bytes.data(), bytes.size());  // aborts on a violation
    }
    std::printf("%zu inputs replayed through the host targets, every check held\n", inputs.size());
    return 0;
}
