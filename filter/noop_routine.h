// NoOpRoutine: the routine of every output selector the host has not registered.
//
// It is defined in C: callers reach it through every output-routine signature, and cdecl lets
// the caller pass and remove any arguments. It returns 0, so an unregistered break routine
// never asks the reader to stop.
#pragma once

#include "mwp1/filter_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t MWP1_CDECL NoOpRoutine(void);

#ifdef __cplusplus
}
#endif
