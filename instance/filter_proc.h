// FilterProc: the per-document instance record.
#pragma once

#include "instance/selectors.h"
#include "mwp1/filter_abi.h"
#include "instance/parse_state.h"

struct FilterProc {
    mwp1::ParseState parseState;        // the checkpoint block (VwGetData / VwSetData)
    mwp1::ParseState parseStateBackup;  // the main text's state while a sub-document is read
    VwProc outputRoutines[mwp1::kOutputPositions];  // by position, see instance/selectors.h
    VwUser userWord1;
    VwUser userWord2;
};
