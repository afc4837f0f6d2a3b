// The filter, loaded at run time: the module handle and the routine table from VwGetRtns.
//
// The host talks to the filter only through this table (and finds only VwGetRtns by name), as a
// conversion host that has never seen the filter's headers beyond filter_abi.h would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mwp1/filter_abi.h"

#ifndef MWP1_LIBDIR_FROM_BINDIR
#define MWP1_LIBDIR_FROM_BINDIR "../lib"
#endif

namespace mwp1::host {

class FilterLibrary {
public:
    // Loads the module at `path` and fills the routine table. On failure returns null and sets
    // *error to one line naming the path and the reason.
    static std::unique_ptr<FilterLibrary> Load(const std::string &path, std::string *error);
    // The same for a filter linked into the program (where nothing can be loaded at run time,
    // as in WebAssembly): its VwGetRtns is given, and `name` stands for the path in messages.
    static std::unique_ptr<FilterLibrary> FromEntry(VwGetRtnsFn getRtns, const std::string &name,
                                                    std::string *error);

    // Where the filter is looked for, in order: the explicit path (--filter), the environment
    // value (MWP1_FILTER), then next to the executable, its parent folder (the build tree), and
    // the installed library folder relative to the executable's (MWP1_LIBDIR_FROM_BINDIR,
    // "../lib" for the usual layout).
    static std::vector<std::string> CandidatePaths(const std::string &explicitPath,
                                                   const char *environmentValue,
                                                   const std::string &executableDir);
    // Tries the candidates in order; an explicit path or environment value is used alone.
    static std::unique_ptr<FilterLibrary> Find(const std::string &explicitPath,
                                               const std::string &executableDir,
                                               std::string *error);

    ~FilterLibrary();
    FilterLibrary(const FilterLibrary &) = delete;
    FilterLibrary &operator=(const FilterLibrary &) = delete;

    template <typename Fn>
    Fn at(int position) const {
        return reinterpret_cast<Fn>(table_[position - 1]);
    }
    const std::string &path() const { return path_; }
    uint16_t stateSize() const { return stateSize_; }  // VwGetInfo(1): checkpoint block bytes

private:
    FilterLibrary() = default;
    void *module_ = nullptr;
    std::string path_;
    VwProc table_[VW_RTN_COUNT] = {};
    uint16_t stateSize_ = 0;
};

// The folder of the running executable, or "" when it cannot be found.
std::string ExecutableDir();

// The module's file name on this platform: libmwp1filter.so.1 (its soname), mwp1filter.dll.
const char *FilterFileName();

}  // namespace mwp1::host
