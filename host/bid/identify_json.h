// The object that `mwp1 identify --json` writes for one input, and the page's identify answer:
// one writer, so that the two read the same.
//
// {"file":NAME,"isMacWordPerfect1":...,"score":...,"verdict":...,"otherFormat":...,
//  "wrapper":...,"locked":false | "locked":true,"unlockedBy":HOW-or-null,
//  ["pictures":N,] ["damage":...,"damageOffset":N,] "reasons":[...]}
// and, for an input that could not be read, {"file":NAME,"error":WHY}.
#pragma once

#include <cstdint>
#include <string>

#include "host/bid/identify.h"
#include "host/source/mac_wrappers.h"

namespace mwp1::host {

// What an identify object says of an input beyond the bid, where it is known.
struct IdentifyExtras {
    int pictures = -1;          // the pictures counted (code 0xF5); -1: not counted, no field
    std::string damage;         // the wrapper's damage, "" for none (then no field)
    uint64_t damageOffset = 0;  // where in the input the wrapper's damage was found
};

// The object for the input called `name` (escaped as every JSON file name is), in one line.
std::string IdentifyJson(const std::string &name, const Bid &bid, Wrapper wrapper,
                         const IdentifyExtras &extras = {});

// The object for an input that could not be identified, and why (one line, without the name).
std::string IdentifyErrorJson(const std::string &name, const std::string &error);

}  // namespace mwp1::host
