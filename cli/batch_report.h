// The batch report: JSON Lines, one record per input, written as soon as that input is done, so
// that an archive keeps the provenance of every conversion:
//
//   {"path":"disk1/Letters/Smith","size":2816,"sha256":"...",
//    "identify":{"document":true,"score":93,"verdict":"Mac WordPerfect 1.0 document (93%)"},
//    "wrapper":"MacBinary","mac":{"name":"Smith letter","type":"WPD1","creator":"MWP1",
//    "created":"1991-05-04T12:30:00","modified":"1991-05-06T09:00:00"},
//    "status":"converted","output":"out/Letters/Smith.html","outputSha256":"...","seconds":0.0031}
//
// status is "converted", "damaged" (with "damage":{"in":"document"|WRAPPER,"offset":N,"what":...}
// and the output of what came before the damage), "refused" or "failed" (with "why"). Fields
// that are not known are left out: no size or digests for a file that could not be opened, no
// "identify" where the bid was not made, no "mac" without Mac file information.
#pragma once

#include <map>
#include <string>

#include "cli/jobs.h"

namespace mwp1::cli {

struct ReportRecord {
    std::string path;
    host::Outcome details;
    std::string output;  // "" when nothing was written
    std::string outputSha256;
    double seconds = 0;
};

// One line of JSON, without the line end.
std::string ReportLine(const ReportRecord &record);

const char *StatusName(host::Status status);

// The outputs a report lists, by the "output" path it gives, each with its "outputSha256": how
// a rerun of a batch knows its own earlier outputs. Lines that are no records are passed over.
std::map<std::string, std::string> EarlierOutputs(const std::string &reportPath);

}  // namespace mwp1::cli
