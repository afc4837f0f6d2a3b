#include "cli/tree_walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "cli/output_name.h"
#include "host/open_document.h"
#include "host/source/paths.h"

namespace mwp1::cli {
namespace {

std::string RealPath(const std::string &path) {
    char *resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return "";
    std::string s = resolved;
    std::free(resolved);
    return s;
}

// The last name of a path that may end in slashes: "a/b/" -> "b".
std::string BaseName(const std::string &path) {
    return host::FileName(host::WithoutTrailingSlashes(path));
}

bool Inside(const std::string &real, const std::string &realRoot) {
    if (realRoot == "/") return true;
    return real == realRoot ||
           (real.size() > realRoot.size() && real.compare(0, realRoot.size(), realRoot) == 0 &&
            real[realRoot.size()] == '/');
}

std::string Join(const std::string &a, const std::string &b) {
    if (a.empty()) return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

// Why `path` could not be looked at: a path longer than the system takes is named as such (it
// is there, only too deep to reach by its name).
std::string LookFailure(const std::string &what, const std::string &path, int error) {
    if (error == ENAMETOOLONG) {
        return "the path is too long for the system (" + std::to_string(path.size()) +
               " bytes): " + std::strerror(error);
    }
    return what + ": " + std::strerror(error);
}

class Walker {
public:
    Walker(const WalkSettings &settings, std::vector<BatchItem> &items)
        : settings_(settings), items_(items) {}

    void WalkRoot(const std::string &root, const std::string &outputPrefix) {
        realRoot_ = RealPath(root);
        struct stat st;
        stat(root.c_str(), &st);
        std::vector<std::pair<dev_t, ino_t>> ancestors{{st.st_dev, st.st_ino}};
        WalkFolder(root, root, outputPrefix, ancestors);
    }

private:
    void Skip(const std::string &path, const std::string &why, bool failed) {
        items_.push_back({path, path, "", why, failed, true});
    }

    // `folder` is the path as the walk reached it, which items are reported under; `open` is
    // where it is read from (the resolved target when the walk came through a folder link).
    void WalkFolder(const std::string &folder, const std::string &open, const std::string &output,
                    std::vector<std::pair<dev_t, ino_t>> &ancestors) {
        DIR *dir = opendir(open.c_str());
        if (!dir) {
            Skip(folder, LookFailure("cannot read the folder", open, errno), true);
            return;
        }
        std::vector<std::string> names;
        errno = 0;
        while (const dirent *entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.emplace_back(entry->d_name);
            }
        }
        const int readError = errno;
        closedir(dir);
        if (readError != 0) {
            Skip(folder, std::string("cannot read the whole folder: ") + std::strerror(readError),
                 true);
        }
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            Entry(Join(folder, name), Join(open, name), Join(output, name), ancestors);
        }
    }

    void Entry(const std::string &path, std::string open, const std::string &output,
               std::vector<std::pair<dev_t, ino_t>> &ancestors) {
        struct stat st;
        if (lstat(open.c_str(), &st) != 0) {
            Skip(path, LookFailure("vanished during the walk", open, errno), true);
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            const std::string target = RealPath(open);
            if (target.empty() && errno == ELOOP) {
                // Links that lead to each other: nothing to read, as with a folder loop.
                Skip(path, "a symbolic link in a loop of symbolic links", false);
                return;
            }
            if (target.empty() || stat(target.c_str(), &st) != 0) {
                Skip(path, "a symbolic link to something missing", true);
                return;
            }
            if (!settings_.followLinks && !Inside(target, realRoot_)) {
                Skip(path,
                     "a symbolic link to " + target +
                         ", outside the folder being walked (--follow-links follows it)",
                     false);
                return;
            }
            // Opened where it leads, as resolved now, so a link changed later cannot redirect it.
            open = target;
        }
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        if (std::find(settings_.excluded.begin(), settings_.excluded.end(), id) !=
            settings_.excluded.end()) {
            return;  // the output folder or the report
        }
        if (S_ISDIR(st.st_mode)) {
            if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) {
                Skip(path, "a symbolic link to a folder that holds it (a loop)", false);
                return;
            }
            ancestors.push_back(id);
            WalkFolder(path, open, output, ancestors);
            ancestors.pop_back();
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            Skip(path, host::FileKind(st.st_mode), false);
            return;
        }
        items_.push_back({path, open, OutputNameInFolder(output, settings_.extension, false), "", false, true});
    }

    const WalkSettings &settings_;
    std::vector<BatchItem> &items_;
    std::string realRoot_;
};

// A listed path as an output path: '/' runs folded, "." dropped, a leading '/' dropped; false
// for a path with ".." (it could climb out of the output folder).
bool ListedOutput(const std::string &path, std::string *output) {
    std::string out;
    size_t i = 0;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(i, slash - i);
        i = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        out = Join(out, part);
    }
    *output = out;
    return !out.empty();
}

// Finds outputs that two inputs would share, or that a folder of outputs takes; the later item
// loses its output and says why.
void SettleClashes(std::vector<BatchItem> &items) {
    std::set<std::string> folders;
    for (const BatchItem &item : items) {
        for (size_t slash = item.output.find('/'); slash != std::string::npos;
             slash = item.output.find('/', slash + 1)) {
            folders.insert(item.output.substr(0, slash));
        }
    }
    std::map<std::string, std::string> taken;
    for (BatchItem &item : items) {
        if (item.output.empty()) continue;
        if (folders.count(item.output)) {
            item.skip = "its output " + item.output + " would be a folder of other outputs";
            item.skipFailed = true;
            item.output.clear();
            continue;
        }
        auto [it, fresh] = taken.emplace(item.output, item.path);
        if (!fresh) {
            item.skip = "listed twice (as " + it->second + " before)";
            item.output.clear();
        }
    }
}

}  // namespace

bool CollectBatch(const WalkSettings &settings, std::vector<BatchItem> *items, std::string *error) {
    std::map<std::string, std::string> seen;
    std::vector<std::string> prefixes;  // each root's output subfolder ("" for a single root)
    for (const std::string &root : settings.roots) {
        struct stat st;
        if (stat(root.c_str(), &st) != 0) {
            *error = root + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            *error = root + ": not a folder (-r walks folders; give files as arguments)";
            return false;
        }
        std::string name = BaseName(RealPath(root));
        if (name.empty() || name == "/") name = "root";
        auto [it, fresh] = seen.emplace(name, root);
        if (!fresh && settings.roots.size() > 1) {
            *error = it->second + " and " + root + " are both named " + name +
                     ": their outputs would share one folder; walk them in separate runs";
            return false;
        }
        prefixes.push_back(settings.roots.size() > 1 ? name : "");
    }
    Walker walker(settings, *items);
    for (size_t i = 0; i < settings.roots.size(); ++i)
        walker.WalkRoot(settings.roots[i], prefixes[i]);
    for (const std::string &path : settings.paths) {
        std::string output;
        if (!ListedOutput(path, &output)) {
            items->push_back({path, path, "",
                              "a listed path with \"..\" in it has no place under "
                              "the output folder",
                              true});
            continue;
        }
        items->push_back({path, path, OutputNameInFolder(output, settings.extension, false), "", false});
    }
    SettleClashes(*items);
    return true;
}

bool ReadPathList(const std::string &listPath, bool nulSeparated, std::vector<std::string> *paths,
                  std::string *error) {
    std::FILE *list = listPath == "-" ? stdin : std::fopen(listPath.c_str(), "rb");
    if (!list) {
        *error = listPath + ": " + std::strerror(errno);
        return false;
    }
    const int separator = nulSeparated ? '\0' : '\n';
    std::string entry;
    for (int c; (c = std::fgetc(list)) != EOF;) {
        if (c != separator) {
            entry.push_back(static_cast<char>(c));
            continue;
        }
        if (!nulSeparated && !entry.empty() && entry.back() == '\r') entry.pop_back();
        if (!entry.empty()) paths->push_back(entry);
        entry.clear();
    }
    if (!nulSeparated && !entry.empty() && entry.back() == '\r') entry.pop_back();
    if (!entry.empty()) paths->push_back(entry);
    const bool failed = std::ferror(list) != 0;
    if (list != stdin) std::fclose(list);
    if (failed) {
        *error = listPath + ": cannot read the list";
        return false;
    }
    return true;
}

}  // namespace mwp1::cli
