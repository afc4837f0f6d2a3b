#include "cli/convert_to_file.h"

namespace mwp1::cli {

FileOutcome ConvertToFile(const host::FilterLibrary &filter, const std::string &input,
                          OutputFile &output, const JobOptions &options, host::Outcome *details) {
    FileOutcome o;
    o.opened = output.opened();
    if (!o.opened) {
        o.failure = output.error();
        return o;
    }
    o.job = ConvertOne(filter, input, output.stream(), options, details);
    // An interrupted document is never converted: its temporary is removed.
    o.kept = output.Commit(o.job.converted);
    if (!o.kept) o.failure = output.error();
    return o;
}

}  // namespace mwp1::cli
