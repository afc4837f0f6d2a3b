/*
 * Builds one JSON object as text in json_. Each adder goes through Member, which writes the
 * separator and the name and returns the buffer itself, so the value must be appended straight
 * after. The closing brace stays out of the buffer until Take, which is why members can be added
 * up to then.
 */
#include "host/text/json_writer.h"

#include "host/text/json_string.h"

namespace mwp1::host {

std::string &JsonObject::Member(std::string_view name) {
    // json_ starts as "{", so a size of 1 means that no member has been written and no comma is
    // due.
    if (json_.size() > 1) json_ += ',';
    json_ += '"';
    json_ += name;
    json_ += "\":";
    return json_;
}

JsonObject &JsonObject::String(std::string_view name, std::string_view value) {
    AppendJsonString(Member(name), value);
    return *this;
}

JsonObject &JsonObject::Integer(std::string_view name, long long value) {
    Member(name) += std::to_string(value);
    return *this;
}

JsonObject &JsonObject::Unsigned(std::string_view name, unsigned long long value) {
    Member(name) += std::to_string(value);
    return *this;
}

JsonObject &JsonObject::Bool(std::string_view name, bool value) {
    Member(name) += value ? "true" : "false";
    return *this;
}

JsonObject &JsonObject::Null(std::string_view name) {
    Member(name) += "null";
    return *this;
}

JsonObject &JsonObject::Object(std::string_view name, const JsonObject &value) {
    std::string &json = Member(name);
    // The nested object's text lacks its closing brace, so the brace is added here; `value` itself
    // stays open and unchanged.
    json += value.json_;
    json += '}';
    return *this;
}

JsonObject &JsonObject::Strings(std::string_view name, const std::vector<std::string> &values) {
    std::string &json = Member(name);
    json += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) json += ',';
        AppendJsonString(json, values[i]);
    }
    json += ']';
    return *this;
}

JsonObject &JsonObject::Json(std::string_view name, std::string_view json) {
    Member(name) += json;
    return *this;
}

std::string JsonObject::Take() && {
    json_ += '}';
    // The buffer is moved out, so nothing may be added to this object afterwards.
    return std::move(json_);
}

}  // namespace mwp1::host
