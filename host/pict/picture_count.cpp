/*
 * Walks a document's codes to the finish, then counts the pictures the walk collected.
 */
#include "host/pict/picture_count.h"

#include "host/convert/code_walk.h"

namespace mwp1::host {

int CountPictures(HostFileObject &file) {
    CodeWalk walk(file);
    walk.Finish(false);
    return static_cast<int>(walk.TakePictures().size());
}

}  // namespace mwp1::host
