/*
 * Turns one input's record into a JSON line, and reads output paths and digests back from such
 * lines. ReportLine adds optional fields only when their values are known. EarlierOutputs goes the
 * other way through FieldOf and ReadJsonString, which search a line for a field and undo its
 * escapes without parsing JSON in general. The two directions depend on each other: the path must
 * be written first, and the output together with its digest, or the reading side skips the record.
 */
#include "cli/batch_report.h"

#include <cstdio>
#include <fstream>

#include "host/text/json_writer.h"
#include "host/text/utf8.h"

namespace mwp1::cli {
namespace {

// Mac names and codes are Mac Roman: they go out as UTF-8 text, whatever bytes they hold.
void AddMacText(host::JsonObject &json, const char *name, const std::string &macRoman) {
    if (!macRoman.empty()) json.String(name, host::MacTextToUtf8(macRoman));
}

// Four hex digits at `at`; false when they are not.
bool ReadHex4(const std::string &text, size_t at, char32_t *value) {
    // Past this check the four reads are in bounds. After a false return *value may be unset or
    // partly built, so callers use it only on true.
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
            // i stood on the u and now stands on the last hex digit; the loop's own ++i steps past
            // it.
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
    // The text ended before the closing quote, as in a line cut short while it was being written.
    return false;
}

// The string value of `name` in one record; false when it has none. A quote inside a string is
// always escaped, so `"name":` unescaped is the field itself.
bool FieldOf(const std::string &line, const char *name, std::string *value) {
    // The closing quote and colon are part of the key, so a search for output does not stop at
    // outputSha256. The first match in the line wins, at whatever depth it stands.
    const std::string key = std::string("\"") + name + "\":";
    const size_t at = line.find(key);
    return at != std::string::npos && ReadJsonString(line, at + key.size(), value);
}

host::JsonObject BidObject(const host::Bid &bid) {
    host::JsonObject json;
    json.Bool("document", bid.isMacWordPerfect1)
        .Integer("score", bid.score)
        .String("verdict", bid.verdict);
    return json;
}

host::JsonObject MacObject(const host::MacFileInfo &mac) {
    host::JsonObject json;
    AddMacText(json, "name", mac.name);
    AddMacText(json, "type", mac.type);
    AddMacText(json, "creator", mac.creator);
    if (!mac.created.empty()) json.String("created", mac.created);
    if (!mac.modified.empty()) json.String("modified", mac.modified);
    return json;
}

host::JsonObject DamageObject(const host::Outcome &d) {
    host::JsonObject json;
    json.String("in", d.damage ? d.damage->where : std::string());
    // The offset is left out when there is no damage location, while "in" is still written, as an
    // empty string.
    if (d.damage) json.Integer("offset", static_cast<long long>(d.damage->offset));
    json.String("what", d.why);
    return json;
}

}  // namespace

std::map<std::string, std::string> EarlierOutputs(const std::string &reportPath) {
    std::map<std::string, std::string> outputs;
    std::ifstream in(reportPath, std::ios::binary);
    std::string line, output, digest;
    while (std::getline(in, line)) {
        // rfind from position 0 tests only the start of the line. It relies on ReportLine writing
        // path as the first field.
        if (line.rfind("{\"path\":", 0) != 0) continue;
        if (FieldOf(line, "output", &output) && FieldOf(line, "outputSha256", &digest)) {
            // When several records name the same output, the last one's digest stands. A report
            // that cannot be opened gives no lines and so an empty map.
            outputs[output] = digest;
        }
    }
    return outputs;
}

const char *StatusName(host::Status status) {
    switch (status) {
    case host::Status::kConverted: return "converted";
    case host::Status::kDamaged: return "damaged";
    case host::Status::kRefused: return "refused";
    case host::Status::kFailed:
    case host::Status::kInterrupted: return "failed";  // an interrupted one is not reported
    }
    return "failed";
}

std::string ReportLine(const ReportRecord &r) {
    const host::Outcome &d = r.details;
    host::JsonObject line;
    line.String("path", r.path);
    if (d.opened) line.Unsigned("size", d.size).String("sha256", d.sha256);
    if (d.identified) line.Object("identify", BidObject(d.bid));
    if (d.opened) line.String("wrapper", host::WrapperName(d.wrapper));
    if (d.mac.present) line.Object("mac", MacObject(d.mac));
    if (!d.companion.empty()) line.String("companion", d.companion);
    line.String("status", StatusName(d.status));
    // A negative count means not known; zero is a real count and is written.
    if (d.pictures >= 0) line.Integer("pictures", d.pictures);
    if (d.status == host::Status::kDamaged) {
        line.Object("damage", DamageObject(d));
    } else if (d.status != host::Status::kConverted) {
        line.String("why", d.why);
    }
    // Both fields or neither, since EarlierOutputs takes a record only when it finds the two.
    if (!r.output.empty()) line.String("output", r.output).String("outputSha256", r.outputSha256);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", r.seconds);
    // The number goes in as ready-made JSON, without quotes and with six decimals: 0.0031 is
    // written as 0.003100.
    line.Json("seconds", seconds);
    return std::move(line).Take();
}

}  // namespace mwp1::cli
