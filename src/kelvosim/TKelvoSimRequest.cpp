#include "TKelvoSimRequest.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// Replaces the value of every member named Password (in any letter case) by one asterisk
// per character, as the client's own log shows passwords.
void MaskPasswords(ordered_json& value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            std::string lower = key;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (lower == "password")
                member = member.is_string() ? std::string(member.get_ref<const std::string&>().size(), '*')
                                            : std::string("<masked>");
            else
                MaskPasswords(member);
        }
    } else if (value.is_array()) {
        for (auto& item : value)
            MaskPasswords(item);
    }
}

} // namespace

std::string KelvoSimLoggableBody(const std::string& body) {
    if (body.empty())
        return {};
    try {
        auto document = ordered_json::parse(body);
        MaskPasswords(document);
        return document.dump();
    } catch (const ordered_json::exception&) {
        return "<" + std::to_string(body.size()) + " bytes, not JSON>";
    }
}
