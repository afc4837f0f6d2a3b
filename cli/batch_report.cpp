#include "cli/batch_report.h"

#include <cstdio>

#include "host/json_string.h"

namespace mwp1::cli {
namespace {

using host::JsonString;

void Field(std::string &line, const char *name, const std::string &jsonValue) {
    if (line.size() > 1) line += ',';
    line += '"';
    line += name;
    line += "\":";
    line += jsonValue;
}

void Text(std::string &line, const char *name, const std::string &value) {
    Field(line, name, JsonString(value));
}

// Mac names and codes are Mac Roman: they go out as UTF-8 text, whatever bytes they hold.
void MacText(std::string &line, const char *name, const std::string &macRoman) {
    if (!macRoman.empty()) Text(line, name, host::MacTextToUtf8(macRoman));
}

}  // namespace

const char *StatusName(DocumentStatus status) {
    switch (status) {
    case DocumentStatus::kConverted: return "converted";
    case DocumentStatus::kDamaged: return "damaged";
    case DocumentStatus::kRefused: return "refused";
    case DocumentStatus::kFailed: return "failed";
    }
    return "failed";
}

std::string ReportLine(const ReportRecord &r) {
    const DocumentDetails &d = r.details;
    std::string line = "{";
    Text(line, "path", r.path);
    if (d.opened) {
        Field(line, "size", std::to_string(d.size));
        Text(line, "sha256", d.sha256);
    }
    if (d.identified) {
        std::string bid = "{";
        Field(bid, "document", d.bid.isMacWordPerfect1 ? "true" : "false");
        Field(bid, "score", std::to_string(d.bid.score));
        Text(bid, "verdict", d.bid.verdict);
        Field(line, "identify", bid + "}");
    }
    if (d.opened) Text(line, "wrapper", host::WrapperName(d.wrapper));
    if (d.mac.present) {
        std::string mac = "{";
        MacText(mac, "name", d.mac.name);
        MacText(mac, "type", d.mac.type);
        MacText(mac, "creator", d.mac.creator);
        if (!d.mac.created.empty()) Text(mac, "created", d.mac.created);
        if (!d.mac.modified.empty()) Text(mac, "modified", d.mac.modified);
        Field(line, "mac", mac + "}");
    }
    if (!d.companion.empty()) Text(line, "companion", d.companion);
    Text(line, "status", StatusName(d.status));
    if (d.status == DocumentStatus::kDamaged) {
        std::string damage = "{";
        Text(damage, "in", d.damageIn);
        if (d.damageOffset >= 0) Field(damage, "offset", std::to_string(d.damageOffset));
        Text(damage, "what", d.why);
        Field(line, "damage", damage + "}");
    } else if (d.status != DocumentStatus::kConverted) {
        Text(line, "why", d.why);
    }
    if (!r.output.empty()) {
        Text(line, "output", r.output);
        Text(line, "outputSha256", r.outputSha256);
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", r.seconds);
    Field(line, "seconds", seconds);
    return line + "}";
}

}  // namespace mwp1::cli
