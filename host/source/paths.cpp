// See paths.h.
#include "host/source/paths.h"

namespace mwp1::host {

std::string FileName(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string &path) {
    // The length of the name is taken off the end, so FolderPart followed by FileName gives the
    // path back: "a/b.wp" has 6 bytes, less 4 leaves "a/".
    return path.substr(0, path.size() - FileName(path).size());
}

std::string WithoutTrailingSlashes(const std::string &path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    return path.substr(0, end);
}

}  // namespace mwp1::host
