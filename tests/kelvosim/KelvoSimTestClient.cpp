/*
 * Sends HTTPS GET and POST requests through libcurl and gathers each reply into a THttpsResult,
 * and builds the JSON request bodies of the protocol. Post and Get both go through Perform, which
 * sets up one easy handle per call. CollectHeader keeps the header text of the last response, and
 * Collect either appends the body to the result or hands each piece to the options' sink. After
 * the transfer, Perform copies the curl code, the error text, the status, the content type, the
 * target of an unfollowed redirect and the announced length into the result. The body builders
 * share Client and Authorization, and ordered_json keeps members in insertion order, so every
 * body's members come out in a fixed order.
 */
#include "KelvoSimTestClient.h"

#include <memory>

using nlohmann::ordered_json;

namespace {

// Write callback whose context is the pair of result and options. When a sink is set, the bytes go
// only to the sink and result.body stays empty. Returning size * count tells libcurl that every
// byte was taken; any other value would abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* context) {
    auto* target = static_cast<std::pair<THttpsResult*, const THttpsOptions*>*>(context);
    if (target->second->sink)
        target->second->sink(data, size * count);
    else
        target->first->body.append(data, size * count);
    return size * count;
}

// libcurl calls this once per header line, CRLF included, and again for each response of a
// followed redirect. A status line starting with "HTTP/" clears the text. For a 302 followed by a
// 200, the 302's lines are dropped when the 200's status line arrives, so headers holds only the
// final response.
std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto* result = static_cast<THttpsResult*>(context);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/"))
        result->headers.clear();
    result->headers.append(line);
    return size * count;
}

// The client block that all three request bodies share, with Version before Language.
ordered_json Client() {
    ordered_json client = ordered_json::object();
    client["Version"] = "1.01.000.0630";
    client["Language"] = "CZ";
    return client;
}

ordered_json Authorization(const std::string& userId, const std::string& password) {
    ordered_json authorization = ordered_json::object();
    authorization["UserId"] = userId;
    authorization["Password"] = password;
    return authorization;
}

} // namespace

// Empty options: no sink, no redirects followed, and the default low-speed limits.
THttpsResult TKelvoSimTestClient::Post(const std::string& url, const std::string& body,
                                       const std::string& contentType) const {
    return Perform(url, &body, contentType, {});
}

// A null body means no POST fields are set, so libcurl sends a GET without the Content-Type and
// Accept lines.
THttpsResult TKelvoSimTestClient::Get(const std::string& url, const THttpsOptions& options) const {
    return Perform(url, nullptr, {}, options);
}

THttpsResult TKelvoSimTestClient::Perform(const std::string& url, const std::string* postBody,
                                          const std::string& contentType,
                                          const THttpsOptions& options) const {
    THttpsResult result;
    // The handle is cleaned up when Perform returns, after all the getinfo calls below have read
    // it.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // Zero-filled, so result.error is empty when libcurl writes no message.
    char error[CURL_ERROR_SIZE] = {};
    // Lives on this stack frame across curl_easy_perform, the only time Collect reads it through
    // CURLOPT_WRITEDATA.
    std::pair<THttpsResult*, const THttpsOptions*> target(&result, &options);
    curl_slist* headers = nullptr;
    // Only a POST gets Content-Type and Accept. Setting POSTFIELDS also switches the method to
    // POST.
    if (postBody) {
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
        headers =
            curl_slist_append(headers, "Accept: application/json, application/octet-stream, text/plain, "
                                       "text/html;q=0.5, */*;q=0.2");
        // libcurl reads the body from this pointer during the transfer. The body stays alive
        // because the caller owns it until Perform returns.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody->data());
        // The explicit size makes libcurl send exactly size() bytes instead of measuring the body
        // with strlen.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    }
    // Extra lines follow the built-in ones. For a GET with no extra lines the list stays null,
    // which sets no custom headers.
    for (const std::string& line : options.headers)
        headers = curl_slist_append(headers, line.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &result);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    // Only the CA file given to the constructor is trusted. VERIFYHOST 2 also requires the
    // certificate to name the host.
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, fCaFile.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty proxy and NOPROXY "*" keep proxy environment variables from diverting requests away
    // from the simulator.
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    // When redirects are not followed, a 3xx reply is returned as it stands, with its target in
    // result.location.
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
    // With the defaults, a transfer that averages under 1 byte/s for 60 s ends with
    // CURLE_OPERATION_TIMEDOUT.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimit);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, options.lowSpeedTimeSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);

    // A failed transfer still leaves the body bytes and header lines received before the failure.
    result.code = curl_easy_perform(curl.get());
    result.error = error;
    // The status stays 0 when no response arrived.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    char* type = nullptr;
    if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        result.contentType = type;
    char* location = nullptr;
    // REDIRECT_URL holds the Location target only when the redirect was not followed.
    if (curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        result.location = location;
    curl_off_t length = -1;
    // libcurl reports -1 when no length was announced, as for a chunked reply, so contentLength
    // stays empty.
    if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        result.contentLength = length;
    // Freed only after the transfer, because libcurl uses the list while it sends the request.
    curl_slist_free_all(headers);
    return result;
}

// Prepending "\r\n" lets the first line match like any other, and the match is case-sensitive. For
// headers "HTTP/1.1 200 OK\r\nETag: x\r\n" and the name ETag, the prefix "\r\nETag: " is found at
// 17 in the prefixed text. Then 17 + 8 - 2 = 23, which is where x starts in headers itself. A
// header with no space after the colon is not found.
std::string THttpsResult::Header(const std::string& name) const {
    const std::string prefix = "\r\n" + name + ": ";
    const auto start = ("\r\n" + headers).find(prefix);
    if (start == std::string::npos)
        return {};
    const auto valueStart = start + prefix.size() - 2;
    // If no CRLF follows, find returns npos and substr takes the rest of the text.
    return headers.substr(valueStart, headers.find("\r\n", valueStart) - valueStart);
}

// compact dump() output, with Client before SourceKelvo.
std::string StartSessionBody(const std::string& edition) {
    ordered_json body = ordered_json::object();
    body["Client"] = Client();
    body["SourceKelvo"] = edition;
    return body.dump();
}

std::string GetProductsBody(const std::string& userId, const std::string& password) {
    ordered_json body = ordered_json::object();
    body["Client"] = Client();
    body["Authorization"] = Authorization(userId, password);
    return body.dump();
}

// Members in the order Client, Authorization, LicenseNumber.
std::string PrepareBody(const std::string& userId, const std::string& password,
                        const std::string& licenseNumber) {
    ordered_json body = ordered_json::object();
    body["Client"] = Client();
    body["Authorization"] = Authorization(userId, password);
    body["LicenseNumber"] = licenseNumber;
    return body.dump();
}
