// Temporary files with no name: the spools of the renderers and whatever else the host keeps
// on disk for the length of one conversion. They are made in TMPDIR (else /tmp), nameless from
// the start where the system can (O_TMPFILE) and unlinked at once otherwise, so that nothing is
// left behind however the process ends: the data goes when the last descriptor closes.
#pragma once

#include <cstdio>
#include <string>

namespace mwp1::host {

// The folder for temporary files: TMPDIR when set and not empty, else /tmp.
std::string TemporaryFolder();

// A descriptor open for reading and writing on a new, nameless file; -1 (errno set) when none
// can be made.
int OpenNamelessFile();

// The same as a stdio stream ("w+b"); null (errno set) when none can be made.
std::FILE *OpenNamelessStream();

}  // namespace mwp1::host
