// JSON objects and arrays built a member at a time on the host's string escaper
// (host/text/json_string.h), for every JSON object the host and the command write outside the
// trace's hot path: identify's objects, the batch report's records.
//
// Written compactly on one line, members in the order they are added: {"a":1,"b":"x"}. Member
// names are the writer's own words and are written as given; string values are escaped as every
// JSON string of the host is (a byte that is not UTF-8 as \udcXX). A value that is JSON already
// (a nested object, a number formatted to a fixed precision) is added as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mwp1::host {

class JsonObject {
public:
    JsonObject() : json_("{") {}

    JsonObject &String(std::string_view name, std::string_view value);
    JsonObject &Integer(std::string_view name, long long value);
    JsonObject &Unsigned(std::string_view name, unsigned long long value);
    JsonObject &Bool(std::string_view name, bool value);
    JsonObject &Null(std::string_view name);
    JsonObject &Object(std::string_view name, const JsonObject &value);
    JsonObject &Strings(std::string_view name, const std::vector<std::string> &values);
    // `json` is a JSON value already, written unchanged.
    JsonObject &Json(std::string_view name, std::string_view json);

    // The object, closed; the builder is done with.
    std::string Take() &&;
    // The object as it stands, closed.
    std::string Text() const { return json_ + '}'; }

private:
    std::string &Member(std::string_view name);

    std::string json_;  // "{" and the members so far, without the closing brace
};

}  // namespace mwp1::host
