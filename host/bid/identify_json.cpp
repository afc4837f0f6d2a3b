#include "host/bid/identify_json.h"

#include "host/text/json_string.h"

namespace mwp1::host {
namespace {

// "locked" in its own field: for a locked document isMacWordPerfect1 is the verdict on its
// unlocked bytes, and "unlockedBy" says how they were unlocked (null: they could not be, and
// isMacWordPerfect1 is false).
std::string LockFields(const Bid &bid) {
    if (!bid.locked) return ",\"locked\":false";
    return ",\"locked\":true,\"unlockedBy\":" +
           (bid.unlockedBy.empty() ? std::string("null") : JsonString(bid.unlockedBy));
}

std::string ExtraFields(const IdentifyExtras &extras) {
    std::string fields;
    if (extras.pictures >= 0) fields += ",\"pictures\":" + std::to_string(extras.pictures);
    if (!extras.damage.empty()) {
        fields += ",\"damage\":" + JsonString(extras.damage) +
                  ",\"damageOffset\":" + std::to_string(extras.damageOffset);
    }
    return fields;
}

}  // namespace

std::string IdentifyJson(const std::string &name, const Bid &bid, Wrapper wrapper,
                         const IdentifyExtras &extras) {
    std::string json = "{\"file\":" + JsonString(name) +
                       ",\"isMacWordPerfect1\":" + (bid.isMacWordPerfect1 ? "true" : "false") +
                       ",\"score\":" + std::to_string(bid.score) +
                       ",\"verdict\":" + JsonString(bid.verdict) +
                       ",\"otherFormat\":" + JsonString(bid.otherFormat) +
                       ",\"wrapper\":" + JsonString(WrapperName(wrapper)) + LockFields(bid) +
                       ExtraFields(extras) + ",\"reasons\":[";
    for (size_t i = 0; i < bid.reasons.size(); ++i) {
        json += (i ? "," : "") + JsonString(bid.reasons[i]);
    }
    return json + "]}";
}

std::string IdentifyErrorJson(const std::string &name, const std::string &error) {
    return "{\"file\":" + JsonString(name) + ",\"error\":" + JsonString(error) + "}";
}

}  // namespace mwp1::host
