/*
 * Turns a simulator reply into the httplib response: compact UTF-8 JSON, the protocol's error
 * envelope that also records its identifier as the outcome, or an HTML page. KelvoSimStatusPage
 * builds an nginx-style error page for any status.
 */
#include "TKelvoSimExchange.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

constexpr std::string_view kJsonType = "application/json; charset=utf-8";

// Any status not listed gets the generic phrase "Error".
std::string_view ReasonPhrase(int status) {
    switch (status) {
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 407:
        return "Proxy Authentication Required";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Error";
    }
}

} // namespace

void TKelvoSimExchange::Reply(const ordered_json& reply, int status) {
    response.status = status;
    // A refusal may quote a header with bytes that are not UTF-8; they must not end the reply.
    response.set_content(reply.dump(-1, ' ', false, ordered_json::error_handler_t::replace),
                         std::string(kJsonType));
}

void TKelvoSimExchange::ReplyError(std::string_view identifier, std::string_view message, int status) {
    ordered_json error = ordered_json::object();
    error["Identifier"] = identifier;
    error["Message"] = message;
    // ordered_json keeps insertion order, so ReplyError("X", "m") sends
    // {"Error":{"Identifier":"X","Message":"m"}}.
    Reply(ordered_json{{"Error", error}}, status);
    record.outcome = std::string(identifier);
}

void TKelvoSimExchange::ReplyPage(int status, std::string_view html) {
    response.status = status;
    response.set_content(std::string(html), "text/html; charset=utf-8");
}

std::string KelvoSimStatusPage(int status) {
    // For 404 the title, which is repeated in the h1, reads "404 Not Found"; every line ends with
    // CRLF, as nginx's pages do.
    const std::string title = std::to_string(status) + " " + std::string(ReasonPhrase(status));
    return "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title +
           "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
}
