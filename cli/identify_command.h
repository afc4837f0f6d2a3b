// mwp1 identify: the bid on each input, as a verdict with its reasons, or one JSON object a
// line (host/bid/identify_json.h). It runs the pipeline's first stages only, open and unwrap
// (host/open_document.h), and judges what the filter would read; it never loads the filter.
#pragma once

#include "cli/settings.h"

namespace mwp1::cli {

// Each verdict is written out as soon as it is reached, so that a later input (one that is
// slow, or never ends) cannot cost an earlier one; no input is read past the bid's window, and a
// pipe or device is refused, not waited for, unless --allow-special. Exit status 0 when every
// input is a document, 1 otherwise.
int RunIdentify(const Settings &s);

}  // namespace mwp1::cli
