#include "cli/batch_report.h"

#include <cstdio>
#include <fstream>

#include "host/text/json_string.h"
#include "host/text/utf8.h"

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

// Four hex digits at `at`; false when they are not.
bool ReadHex4(const std::string &text, size_t at, char32_t *value) {
    if (at + 4 > text.size()) return false;
    *value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        *value = *value * 16 + static_cast<char32_t>(digit);
    }
    return true;
}

// The JSON string literal that opens at `at` (its quote), decoded as the host's JSON writer
// encodes: a lone \udc80..\udcff is the byte of a name that is not UTF-8.
bool ReadJsonString(const std::string &text, size_t at, std::string *out) {
    if (at >= text.size() || text[at] != '"') return false;
    out->clear();
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') return true;
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 'r': *out += '\r'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'u': {
            char32_t cp;
            if (!ReadHex4(text, i + 1, &cp)) return false;
            i += 4;
            char32_t low;
            if (cp >= 0xD800 && cp <= 0xDBFF && text.compare(i + 1, 2, "\\u") == 0 &&
                ReadHex4(text, i + 3, &low) && low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            if (cp >= 0xDC80 && cp <= 0xDCFF) {
                *out += static_cast<char>(cp - 0xDC00);
            } else {
                host::AppendUtf8(*out, cp);
            }
            break;
        }
        default: *out += text[i]; break;  // \" \\ \/
        }
    }
    return false;
}

// The string value of `name` in one record; false when it has none. A quote inside a string is
// always escaped, so `"name":` unescaped is the field itself.
bool FieldOf(const std::string &line, const char *name, std::string *value) {
    const std::string key = std::string("\"") + name + "\":";
    const size_t at = line.find(key);
    return at != std::string::npos && ReadJsonString(line, at + key.size(), value);
}

}  // namespace

std::map<std::string, std::string> EarlierOutputs(const std::string &reportPath) {
    std::map<std::string, std::string> outputs;
    std::ifstream in(reportPath, std::ios::binary);
    std::string line, output, digest;
    while (std::getline(in, line)) {
        if (line.rfind("{\"path\":", 0) != 0) continue;
        if (FieldOf(line, "output", &output) && FieldOf(line, "outputSha256", &digest)) {
            outputs[output] = digest;
        }
    }
    return outputs;
}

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
    if (d.pictures >= 0) Field(line, "pictures", std::to_string(d.pictures));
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
