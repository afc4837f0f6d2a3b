// mwp1 pictures: every picture of each document written as a PICT file into a folder,
// NAME.1.pict, NAME.2.pict, ... in order of appearance (NAME the document's file name without
// its extension), each with the 512-byte header of zeros that PICT files on disk carry, so that
// other programs open them.
#pragma once

#include <string>
#include <vector>

#include "cli/jobs.h"
#include "cli/output_file.h"

namespace mwp1::cli {

struct PicturesRequest {
    std::vector<std::string> files;
    std::string folder;  // -o: made when missing
    JobOptions options;  // mode kPictures; pictureSink is set here
    OutputPolicy policy;
};

// The exit status: 0 when every document was read whole and every picture written; 1 when a
// document could not be read, was damaged, or a picture could not be written; 2 for bad usage.
// Each file written is named on standard output, one a line.
int RunPictures(const host::FilterLibrary &filter, const PicturesRequest &request);

}  // namespace mwp1::cli
