// File names in paths, one way for the whole program. Paths are '/'-separated byte strings, as
// the command line and the walks give them; nothing here looks at the file system.
#pragma once

#include <string>

namespace mwp1::host {

// What follows the last '/', or the whole path without one: "a/b.wp" -> "b.wp", "b.wp" ->
// "b.wp", "a/" -> "".
std::string FileName(const std::string &path);

// The folder part, up to and with the last '/': "a/b.wp" -> "a/", "b.wp" -> "".
std::string FolderPart(const std::string &path);

// "out/" and "out//" name the folder "out"; "/" stays "/".
std::string WithoutTrailingSlashes(const std::string &path);

}  // namespace mwp1::host
