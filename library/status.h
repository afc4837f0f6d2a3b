// The public library's status (mwp1_status) for each way the host's pipeline ends a document.
// The library answers with it, and so does the page's module, whose entry returns the same
// values.
#pragma once

#include "host/pipeline.h"
#include "mwp1/mwp1.h"

namespace mwp1::library {

inline int StatusOf(host::Fault fault) {
    using host::Fault;
    switch (fault) {
    case Fault::kNone: return MWP1_OK;
    case Fault::kOpen:
    case Fault::kWrapperUnreadable: return MWP1_ERROR_OPEN;
    case Fault::kNothingInside:
    case Fault::kEmpty: return MWP1_ERROR_REFUSED;
    case Fault::kWrapperDamaged:
    case Fault::kDamage: return MWP1_DAMAGED;
    case Fault::kLocked: return MWP1_ERROR_LOCKED;
    case Fault::kWrongPassword:
    case Fault::kPasswordNotDocument: return MWP1_ERROR_PASSWORD;
    case Fault::kNotDocument: return MWP1_ERROR_NOT_DOCUMENT;
    case Fault::kUnsupported: return MWP1_ERROR_UNSUPPORTED;
    case Fault::kOutput: return MWP1_ERROR_OUTPUT;
    case Fault::kMemory: return MWP1_ERROR_MEMORY;
    case Fault::kConversion: return MWP1_ERROR_FAILED;
    case Fault::kInterrupted: return MWP1_CANCELLED;
    }
    return MWP1_ERROR_FAILED;
}

}  // namespace mwp1::library
