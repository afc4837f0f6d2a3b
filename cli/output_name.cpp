#include "cli/output_name.h"

namespace mwp1::cli {

std::string OutputNameInFolder(const std::string &input, const std::string &extension,
                               bool alone) {
    std::string name = input;
    if (alone) {
        // The extension of the last part only, and never a leading dot (".profile" is a name).
        const size_t start = name.find_last_of('/') + 1;  // 0 without a slash
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && dot > start) name.erase(dot);
    }
    return name + extension;
}

}  // namespace mwp1::cli
