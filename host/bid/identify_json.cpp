#include "host/bid/identify_json.h"

#include "host/text/json_writer.h"

namespace mwp1::host {
namespace {

// "locked" in its own field: for a locked document isMacWordPerfect1 is the verdict on its
// unlocked bytes, and "unlockedBy" says how they were unlocked (null: they could not be, and
// isMacWordPerfect1 is false).
void AddLock(JsonObject &json, const Bid &bid) {
    json.Bool("locked", bid.locked);
    if (!bid.locked) return;
    if (bid.unlockedBy.empty()) {
        json.Null("unlockedBy");
    } else {
        json.String("unlockedBy", bid.unlockedBy);
    }
}

void AddExtras(JsonObject &json, const IdentifyExtras &extras) {
    if (extras.pictures >= 0) json.Integer("pictures", extras.pictures);
    if (!extras.damage.empty()) {
        json.String("damage", extras.damage).Unsigned("damageOffset", extras.damageOffset);
    }
}

}  // namespace

std::string IdentifyJson(const std::string &name, const Bid &bid, Wrapper wrapper,
                         const IdentifyExtras &extras) {
    JsonObject json;
    json.String("file", name)
        .Bool("isMacWordPerfect1", bid.isMacWordPerfect1)
        .Integer("score", bid.score)
        .String("verdict", bid.verdict)
        .String("otherFormat", bid.otherFormat)
        .String("wrapper", WrapperName(wrapper));
    AddLock(json, bid);
    AddExtras(json, extras);
    json.Strings("reasons", bid.reasons);
    return std::move(json).Take();
}

std::string IdentifyErrorJson(const std::string &name, const std::string &error) {
    return JsonObject().String("file", name).String("error", error).Text();
}

}  // namespace mwp1::host
