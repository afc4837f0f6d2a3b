// How many pictures (code 0xF5) a document holds, by the host's own walk of its codes: the
// count that identify and the batch report give.
#pragma once

namespace mwp1::host {

class HostFileObject;

// The pictures the walk finds whole, to the end of the data or to where the filter would
// abandon the document; a picture whose data passes its code's length is not counted.
int CountPictures(HostFileObject &file);

}  // namespace mwp1::host
