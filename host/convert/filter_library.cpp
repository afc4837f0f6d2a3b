// Loading the filter. The three module operations below are the platform seam: dlopen here,
// LoadLibrary / GetProcAddress / FreeLibrary on Windows.
#include "host/convert/filter_library.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace mwp1::host {
namespace {

#if defined(_WIN32)
void *OpenModule(const std::string &path, std::string *error) {
    HMODULE m = LoadLibraryA(path.c_str());
    if (!m) *error = "cannot load (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void *>(m);
}
VwProc FindEntry(void *module, const char *name) {
    return reinterpret_cast<VwProc>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseModule(void *module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
void *OpenModule(const std::string &path, std::string *error) {
    void *m = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m) {
        const char *why = dlerror();
        *error = why ? why : "cannot load";
    }
    return m;
}
VwProc FindEntry(void *module, const char *name) {
    // dlsym returns an object pointer; POSIX guarantees it converts to a function pointer.
    void *symbol = dlsym(module, name);
    VwProc entry;
    static_assert(sizeof(entry) == sizeof(symbol), "function and object pointers differ");
    std::memcpy(&entry, &symbol, sizeof(entry));
    return entry;
}
void CloseModule(void *module) { dlclose(module); }
#endif

bool IsFile(const std::string &path) {
#if defined(_WIN32)
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
#else
    return access(path.c_str(), R_OK) == 0;
#endif
}

}  // namespace

// The file named by the filter's soname: the ABI this host was built for, present in the build
// tree and in an installed tree without the development link.
const char *FilterFileName() {
#if defined(_WIN32)
    return "mwp1filter.dll";
#else
    return "libmwp1filter.so.1";
#endif
}

std::string ExecutableDir() {
#if defined(_WIN32)
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string path(buffer, n);
    const size_t slash = path.find_last_of("\\/");
#else
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::vector<std::string> FilterLibrary::CandidatePaths(const std::string &explicitPath,
                                                       const char *environmentValue,
                                                       const std::string &executableDir) {
    if (!explicitPath.empty()) return {explicitPath};
    if (environmentValue && *environmentValue) return {environmentValue};
    std::vector<std::string> paths;
    if (!executableDir.empty()) {
        const std::string name = FilterFileName();
        paths.push_back(executableDir + "/" + name);
        paths.push_back(executableDir + "/../" + name);
        paths.push_back(executableDir + "/" MWP1_LIBDIR_FROM_BINDIR "/" + name);
    }
    return paths;
}

std::unique_ptr<FilterLibrary> FilterLibrary::Find(const std::string &explicitPath,
                                                   const std::string &executableDir,
                                                   std::string *error) {
    const std::vector<std::string> paths =
        CandidatePaths(explicitPath, std::getenv("MWP1_FILTER"), executableDir);
    if (paths.size() == 1) return Load(paths.front(), error);
    for (const std::string &p : paths) {
        if (IsFile(p)) return Load(p, error);
    }
    std::string tried;
    for (const std::string &p : paths) tried += (tried.empty() ? "" : ", ") + p;
    *error = std::string("cannot find ") + FilterFileName() + " (looked at " +
             (tried.empty() ? "nothing" : tried) + "); give --filter PATH or set MWP1_FILTER";
    return nullptr;
}

std::unique_ptr<FilterLibrary> FilterLibrary::Load(const std::string &path, std::string *error) {
    std::string why;
    void *module = OpenModule(path, &why);
    if (!module) {
        *error = "cannot load the filter " + path + ": " + why;
        return nullptr;
    }
    const auto getRtns = reinterpret_cast<VwGetRtnsFn>(FindEntry(module, "VwGetRtns"));
    if (!getRtns) {
        CloseModule(module);
        *error = "the filter " + path + " has no VwGetRtns";
        return nullptr;
    }
    std::unique_ptr<FilterLibrary> lib = FromEntry(getRtns, path, error);
    if (lib) lib->module_ = module;
    else CloseModule(module);
    return lib;
}

std::unique_ptr<FilterLibrary> FilterLibrary::FromEntry(VwGetRtnsFn getRtns,
                                                        const std::string &path,
                                                        std::string *error) {
    std::unique_ptr<FilterLibrary> lib(new FilterLibrary());
    lib->path_ = path;
    getRtns(lib->table_, VW_RTNS_VERSION_FULL);  // every position: VW_RTN_COUNT
    for (int position = VW_RTN_STREAMOPEN; position <= VW_RTN_SETSORTN; ++position) {
        if (!lib->table_[position - 1]) {
            *error = "the filter " + path + " left routine-table position " +
                     std::to_string(position) + " empty";
            return nullptr;
        }
    }
    uint16_t size = 0;
    if (!lib->at<VwGetInfoFn>(VW_RTN_GETINFO)(&size, VW_INFO_STATE_SIZE) || size == 0) {
        *error = "the filter " + path + " reports no checkpoint block size";
        return nullptr;
    }
    lib->stateSize_ = size;
    return lib;
}

FilterLibrary::~FilterLibrary() {
    if (module_) CloseModule(module_);
}

}  // namespace mwp1::host
