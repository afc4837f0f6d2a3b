// The inputs of a batch: the files under folders walked in name order, the lines of a list, and
// plain file arguments; and for each one the path of its output under the output folder.
//
// Output paths mirror the input's own path, never a name from inside a file: a file keeps its
// whole name and gains the mode's extension (letter.wp -> letter.wp.html, Letter -> Letter.html),
// so two inputs cannot meet at one output. Under one walked folder the path is the one inside
// it; with several folders each gets a subfolder named after it; a listed path is kept whole
// (a leading '/' dropped). The one clash left, an output file whose name a folder of outputs
// also takes, and a path listed twice, are found before anything is written, and reported.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace mwp1::cli {

struct BatchItem {
    std::string path;         // as reported and shown: the walked folder's path joined with the
                              // path inside it, or the listed path as given
    std::string open;         // what to open: `path`, or the resolved target of a followed link
    std::string output;       // relative output path, extension included; "" when none
    std::string skip;         // why it is not converted, decided before it is opened; or ""
    bool skipFailed = false;  // the skip is a failure (cannot be read), not a refusal
    bool walked = false;      // found by the walk: opened without following a link
};

struct WalkSettings {
    std::vector<std::string> roots;  // folders to walk
    std::vector<std::string> paths;  // listed paths and file arguments, in order
    std::string extension;           // ".txt", ".html", ...
    bool followLinks = false;        // follow symbolic links that lead out of their tree
    // What the walk passes over without a record: the output folder and the report, when
    // they lie inside a walked folder.
    std::vector<std::pair<dev_t, ino_t>> excluded;
};

// The items in order: each walked folder's files (depth first, names in byte order), then the
// listed paths. On bad usage (a root that is not a folder, two roots of one name) returns false
// with *error set.
bool CollectBatch(const WalkSettings &settings, std::vector<BatchItem> *items, std::string *error);

// One path a line ('\n', a '\r' before it dropped), or NUL-separated; empty entries skipped.
// False with *error set when the list cannot be read.
bool ReadPathList(const std::string &listPath, bool nulSeparated, std::vector<std::string> *paths,
                  std::string *error);

}  // namespace mwp1::cli
