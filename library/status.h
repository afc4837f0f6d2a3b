// The public library's status (mwp1_status) for each way the host's pipeline ends a document.
// The library answers with it, and so does the page's module, whose entry returns the same
// values.
#pragma once

#include "host/pipeline.h"
#include "mwp1/mwp1.h"

namespace mwp1::library {

inline int StatusOf(host::PipelineFault fault) {
    using host::PipelineFault;
    switch (fault) {
    case PipelineFault::kNone: return MWP1_OK;
    case PipelineFault::kOpen:
    case PipelineFault::kWrapperUnreadable: return MWP1_ERROR_OPEN;
    case PipelineFault::kNothingInside:
    case PipelineFault::kEmpty: return MWP1_ERROR_REFUSED;
    case PipelineFault::kWrapperDamaged:
    case PipelineFault::kDamage: return MWP1_DAMAGED;
    case PipelineFault::kLocked: return MWP1_ERROR_LOCKED;
    case PipelineFault::kWrongPassword:
    case PipelineFault::kPasswordNotDocument: return MWP1_ERROR_PASSWORD;
    case PipelineFault::kNotDocument: return MWP1_ERROR_NOT_DOCUMENT;
    case PipelineFault::kUnsupported: return MWP1_ERROR_UNSUPPORTED;
    case PipelineFault::kOutput: return MWP1_ERROR_OUTPUT;
    case PipelineFault::kMemory: return MWP1_ERROR_MEMORY;
    case PipelineFault::kConversion: return MWP1_ERROR_FAILED;
    case PipelineFault::kInterrupted: return MWP1_CANCELLED;
    }
    return MWP1_ERROR_FAILED;
}

}  // namespace mwp1::library
