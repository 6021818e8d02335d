/*
 * Implements the simulator's three POST calls: the session start for either edition, the product
 * list and the download preparation. Serve dispatches on the path. Each handler first parses and
 * checks the body through ReadRequestBody and the Require helpers, which throw EBadRequest; Serve
 * turns that into a 400 BadRequest reply and records the reason. Only after the checks does a
 * handler look up the scenario's fault for its call. ApplyFault asks the shared state whether the
 * fault's uses are left, and may delay or replace the reply; otherwise the reply is built from the
 * scenario's companies and products. So a malformed request is refused even when a fault is set
 * for that call.
 */
#include "TKelvoSimProtocol.h"

#include "TKelvoScenario.h"
#include "TKelvoSimExchange.h"
#include "TKelvoSimFileServer.h"
#include "TKelvoSimState.h"

#include <algorithm>
#include <regex>
#include <stdexcept>

#include <httplib.h>

using nlohmann::ordered_json;

namespace {

// A page a misconfigured proxy or a maintenance screen answers with, status 200.
constexpr std::string_view kMaintenancePage =
    "<!DOCTYPE html>\r\n<html lang=\"cs\">\r\n<head><meta charset=\"utf-8\">"
    "<title>Údržba systému</title></head>\r\n<body>\r\n<h1>Probíhá údržba systému</h1>\r\n"
    "<p>Služba je dočasně nedostupná. Zkuste to prosím za několik minut.</p>\r\n</body>\r\n</html>\r\n";

// Builds the list for error messages, so {"Client", "Authorization"} gives the names quoted and
// comma-separated. An empty list gives none, so a body of {} reads "not none".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text.empty() ? std::string("none") : text;
}

// Thrown by the request checks; the message says what is wrong for the 400 reply.
struct EBadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The members must be exactly these, in this order, as the protocol lists them.
void RequireMembers(const ordered_json& object, std::string_view what,
                    const std::vector<std::string>& expected) {
    // The vectors compare element by element, so both missing or extra members and a right set in
    // another order are refused. For example, Language before Version fails.
    if (!object.is_object())
        throw EBadRequest(std::string(what) + " must be a JSON object");
    std::vector<std::string> actual;
    for (const auto& [key, value] : object.items())
        actual.push_back(key);
    if (actual != expected)
        throw EBadRequest(std::string(what) + " must have the members " + Joined(expected) +
                          " in this order, not " + Joined(actual));
}

// The member's presence is not checked here. Every caller runs RequireMembers on the object first,
// so at() finds the member rather than throwing its own out_of_range. The returned reference lives
// as long as the parsed body.
const std::string& RequireString(const ordered_json& object, std::string_view member) {
    const auto& value = object.at(member);
    if (!value.is_string())
        throw EBadRequest("\"" + std::string(member) + "\" must be a string, not " + value.type_name());
    return value.get_ref<const std::string&>();
}

// Only the exact upper-case names pass, so "cz" or "CZ " is refused.
void RequireEditionName(const ordered_json& object, std::string_view member) {
    const auto& text = RequireString(object, member);
    if (text != "CZ" && text != "SK")
        throw EBadRequest("\"" + std::string(member) + "\" must be \"CZ\" or \"SK\", not \"" + text + "\"");
}

// regex_match must cover the whole string. "1.01.000.0630" passes, while "1.1.000.0630" fails
// because the minor part has one digit, and "1.01.000.0630-beta" fails on the suffix.
void RequireClient(const ordered_json& body) {
    const auto& client = body.at("Client");
    RequireMembers(client, "\"Client\"", {"Version", "Language"});
    // Major, then minor, release and build with at least 2, 3 and 4 digits.
    static const std::regex versionPattern(R"(\d+\.\d{2,}\.\d{3,}\.\d{4,})");
    const auto& version = RequireString(client, "Version");
    if (!std::regex_match(version, versionPattern))
        throw EBadRequest("\"Version\" must look like 1.01.000.0630, not \"" + version + "\"");
    RequireEditionName(client, "Language");
}

// Only the types are checked here: empty strings pass. Whether the credentials fit is decided
// later by FindCompany, after any fault of the call.
void RequireAuthorization(const ordered_json& body) {
    const auto& authorization = body.at("Authorization");
    RequireMembers(authorization, "\"Authorization\"", {"UserId", "Password"});
    RequireString(authorization, "UserId");
    RequireString(authorization, "Password");
}

// The value is lower-cased and its spaces removed, so "Application/JSON; charset=UTF-8" becomes
// "application/json;charset=utf-8" and passes. Any other charset or extra parameter fails, and so
// does a missing header, which reads as empty.
bool IsJsonContentType(const std::string& contentType) {
    std::string lower = contentType;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    lower.erase(std::remove(lower.begin(), lower.end(), ' '), lower.end());
    return lower == "application/json" || lower == "application/json;charset=utf-8";
}

// Parses and checks a request body: JSON in UTF-8 without byte-order mark, an object with
// exactly the members of the call in their order.
ordered_json ReadRequestBody(const httplib::Request& request, const std::vector<std::string>& members) {
    if (!IsJsonContentType(request.get_header_value("Content-Type")))
        throw EBadRequest("Content-Type must be application/json, not \"" +
                          request.get_header_value("Content-Type") + "\"");
    // Checked on the raw bytes before parsing, since the JSON parser itself would skip a leading
    // UTF-8 byte-order mark.
    if (request.body.starts_with("\xEF\xBB\xBF"))
        throw EBadRequest("the body must not begin with a byte-order mark");
    ordered_json body;
    try {
        body = ordered_json::parse(request.body);
    } catch (const ordered_json::parse_error&) {
        throw EBadRequest("the body is not JSON in UTF-8");
    }
    // The order of checks decides which error a client sees first: Content-Type, then the
    // byte-order mark, then JSON syntax, then the body's members, then Client.
    RequireMembers(body, "the body", members);
    RequireClient(body);
    return body;
}

} // namespace

TKelvoSimProtocol::TKelvoSimProtocol(TKelvoSimState& state)
    : fState(state) {}

// The session-start paths are fixed, while the two service calls hang under the scenario's
// apiPath. That is why the scenario is needed to recognise them.
bool TKelvoSimProtocol::Answers(std::string_view path, const TKelvoScenario& scenario) {
    const std::string& apiPath = scenario.apiPath;
    return path == kStartSessionPathCZ || path == kStartSessionPathSK || path == apiPath + "/GetProducts" ||
           path == apiPath + "/PrepareProductDownload";
}

void TKelvoSimProtocol::Serve(TKelvoSimExchange& exchange) {
    const std::string& path = exchange.request.path;
    const std::string& apiPath = exchange.scenario->apiPath;
    // The final else takes any remaining path as PrepareProductDownload. That holds only because
    // callers reach Serve after Answers returned true.
    try {
        if (path == kStartSessionPathCZ)
            StartSession(exchange, "CZ");
        else if (path == kStartSessionPathSK)
            StartSession(exchange, "SK");
        else if (path == apiPath + "/GetProducts")
            GetProducts(exchange);
        else
            PrepareProductDownload(exchange);
    } catch (const EBadRequest& error) {
        // Only EBadRequest becomes a 400 here; any other exception leaves Serve.
        exchange.ReplyError("BadRequest", error.what(), 400);
        exchange.record.outcome = std::string("refused: ") + error.what();
    }
}

void TKelvoSimProtocol::StartSession(TKelvoSimExchange& exchange, std::string_view edition) {
    // A SourceKelvo that differs from the edition of the address is not refused. It is only noted
    // in the outcome and answered normally. A fault taken below overwrites that note with "fault".
    const ordered_json body = ReadRequestBody(exchange.request, {"Client", "SourceKelvo"});
    RequireEditionName(body, "SourceKelvo");
    const auto& sourceKelvo = body["SourceKelvo"].get_ref<const std::string&>();
    if (sourceKelvo != edition)
        exchange.record.outcome = "SourceKelvo " + sourceKelvo + " at the other edition's address";

    const auto fault = exchange.scenario->faults.find(TKelvoSimCall::StartSession);
    if (fault != exchange.scenario->faults.end() && ApplyFault(exchange, fault->second))
        return;
    // The client continues with the API base made of this server's origin and the scenario's
    // apiPath.
    exchange.Reply(ordered_json{{"ApiBaseUrl", exchange.origin + exchange.scenario->apiPath}});
}

void TKelvoSimProtocol::GetProducts(TKelvoSimExchange& exchange) {
    const ordered_json body = ReadRequestBody(exchange.request, {"Client", "Authorization"});
    RequireAuthorization(body);

    // The call's fault is tried before the credentials are looked up, so it applies to requests
    // with wrong credentials too.
    const auto fault = exchange.scenario->faults.find(TKelvoSimCall::GetProducts);
    if (fault != exchange.scenario->faults.end() && ApplyFault(exchange, fault->second))
        return;
    const auto& authorization = body["Authorization"];
    const auto* company =
        exchange.scenario->FindCompany(authorization["UserId"].get_ref<const std::string&>(),
                                       authorization["Password"].get_ref<const std::string&>());
    if (!company) {
        exchange.ReplyError("AccessDenied", "Nesprávné ID uživatele nebo heslo.");
        return;
    }
    // A company without products still gets an empty Products array. ordered_json keeps Company
    // before Products in the reply.
    ordered_json products = ordered_json::array();
    for (const auto& product : company->products)
        products.push_back(product.record);
    ordered_json reply = ordered_json::object();
    reply["Company"] = company->record;
    reply["Products"] = std::move(products);
    exchange.Reply(reply);
}

void TKelvoSimProtocol::PrepareProductDownload(TKelvoSimExchange& exchange) {
    const ordered_json body = ReadRequestBody(exchange.request, {"Client", "Authorization", "LicenseNumber"});
    RequireAuthorization(body);
    const auto& licenseNumber = RequireString(body, "LicenseNumber");
    if (licenseNumber.empty())
        throw EBadRequest("\"LicenseNumber\" must not be empty");

    const auto& scenario = *exchange.scenario;
    // The call's fault comes before the credential and product lookups. The product's own fault,
    // further down, only reaches requests with valid credentials for an existing license.
    const auto fault = scenario.faults.find(TKelvoSimCall::PrepareProductDownload);
    if (fault != scenario.faults.end() && ApplyFault(exchange, fault->second))
        return;
    const auto& authorization = body["Authorization"];
    const auto* company = scenario.FindCompany(authorization["UserId"].get_ref<const std::string&>(),
                                               authorization["Password"].get_ref<const std::string&>());
    if (!company) {
        exchange.ReplyError("AccessDenied", "Nesprávné ID uživatele nebo heslo.");
        return;
    }
    const auto* product = company->FindProduct(licenseNumber);
    if (!product) {
        exchange.ReplyError("DownloadUnavailable", "Program s licenčním číslem " + licenseNumber +
                                                       " není pro vaši firmu k dispozici.");
        return;
    }
    if (product->fault && ApplyFault(exchange, *product->fault))
        return;

    ordered_json links = ordered_json::array();
    for (const auto& file : product->files) {
        ordered_json link = ordered_json::object();
        // A URL starting with '/' is taken as a path on this server and gets the origin in front;
        // any other URL is passed on as it stands. Without a URL, the file server's address is
        // built with the file's number of redirect hops.
        if (file.url)
            link["Url"] = file.url->starts_with('/') ? exchange.origin + *file.url : *file.url;
        else
            link["Url"] = TKelvoSimFileServer::FileUrl(exchange.origin, file.redirects,
                                                       product->licenseNumber, file.name);
        // linkSize replaces the size announced in the link, and omitSize leaves Size out. Only
        // when neither is set does the link carry the file's real size.
        if (file.linkSize)
            link["Size"] = *file.linkSize;
        else if (!file.omitSize)
            link["Size"] = file.size;
        links.push_back(std::move(link));
    }
    ordered_json reply = ordered_json::object();
    reply["DownloadFiles"] = std::move(links);
    reply["InstallationStartFileName"] = product->startFile;
    if (product->installTxiBase64)
        reply["InstallTxiContent"] = *product->installTxiBase64;
    exchange.Reply(reply);
}

// Returns false when the fault's uses are spent, and also after a mere delay: a fault that does
// not replace the reply only slows the normal answer. If the server begins to stop during the
// delay, the request gets a 503 page instead.
bool TKelvoSimProtocol::ApplyFault(TKelvoSimExchange& exchange, const TKelvoSimFault& fault) {
    if (!fState.TakeFault(exchange.scenario, fault))
        return false;
    if (fault.delayMs > 0 && !fState.SleepUnlessStopping(fault.delayMs)) {
        exchange.ReplyPage(503, KelvoSimStatusPage(503));
        exchange.record.outcome = "stopped while delaying";
        return true;
    }
    if (!fault.ReplacesReply())
        return false;
    // The status is set before any body, so the raw-body branch, which does not pass a status,
    // still sends the fault's status.
    exchange.response.status = fault.status;
    if (fault.location)
        exchange.response.set_header("Location", fault.location->starts_with('/')
                                                     ? exchange.origin + *fault.location
                                                     : *fault.location);
    // When several reply kinds are set, the first present wins: error, then reply, then html, then
    // body, else a plain status page.
    if (fault.error) {
        exchange.Reply(ordered_json{{"Error", *fault.error}}, fault.status);
    } else if (fault.reply) {
        exchange.Reply(*fault.reply, fault.status);
    } else if (fault.html) {
        exchange.ReplyPage(fault.status, kMaintenancePage);
    } else if (fault.body) {
        exchange.response.set_content(*fault.body, fault.contentType);
    } else {
        exchange.ReplyPage(fault.status, KelvoSimStatusPage(fault.status));
    }
    exchange.record.outcome = "fault";
    // For example, an error {"Identifier": "AccessDenied"} gives the outcome "fault AccessDenied".
    // A missing or non-string Identifier leaves just "fault".
    if (fault.error) {
        const auto identifier = fault.error->find("Identifier");
        if (identifier != fault.error->end() && identifier->is_string())
            exchange.record.outcome += " " + identifier->get<std::string>();
    }
    return true;
}
