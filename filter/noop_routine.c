/* See noop_routine.h. */
#include "filter/noop_routine.h"

int32_t MWP1_CDECL NoOpRoutine(void) { return 0; }
