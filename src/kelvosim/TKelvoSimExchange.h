#pragma once

#include "TKelvoSimRequest.h"

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace httplib {
class Request;
class Response;
} // namespace httplib

class TKelvoScenario;

// One request to the simulator and the reply being made to it, with the record that the
// request list keeps. The protocol's calls and the file serving answer through it alike.
struct TKelvoSimExchange {
    const httplib::Request& request;
    httplib::Response& response;
    std::shared_ptr<const TKelvoScenario> scenario; // the one it is answered from, kept alive
    std::string origin; // https://127.0.0.1:<port>, for the addresses a reply names
    TKelvoSimRequest record;

    // A JSON reply in UTF-8.
    void Reply(const nlohmann::ordered_json& reply, int status = 200);
    // The protocol's error envelope, {"Error": {"Identifier", "Message"}}; the identifier is the outcome.
    void ReplyError(std::string_view identifier, std::string_view message, int status = 200);
    void ReplyPage(int status, std::string_view html);
};

// What a web server or gateway in front of the Kelvo server shows for a failed request.
[[nodiscard]] std::string KelvoSimStatusPage(int status);
