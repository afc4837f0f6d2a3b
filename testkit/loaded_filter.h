// The filter the tests convert with, loaded once per test program from MWP1_FILTER_PATH (set by
// the test target to the built filter) as the command loads it. A filter that will not load is a
// test failure that says why.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/convert/filter_library.h"

namespace mwp1::test {

inline const host::FilterLibrary &LoadedFilter() {
    static std::unique_ptr<host::FilterLibrary> filter = [] {
        std::string error;
        auto lib = host::FilterLibrary::Load(MWP1_FILTER_PATH, &error);
        if (!lib) ADD_FAILURE() << error;
        return lib;
    }();
    return *filter;
}

}  // namespace mwp1::test
