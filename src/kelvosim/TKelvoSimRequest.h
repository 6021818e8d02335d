#pragma once

#include <string>

// One request as the simulator saw it, with any password masked.
struct TKelvoSimRequest {
    std::string method;
    std::string path;
    std::string contentType;
    std::string accept;
    std::string body; // the JSON body with passwords masked, or a note that it was not JSON
    int status = 0;
    std::string outcome; // what the server made of it: a fault, a refusal and its reason
};

// The body for the log and the request list: JSON with the value of every member named
// Password (in any letter case) masked. A body that is not JSON is not shown at all: it may
// hold a password that cannot be found and masked.
[[nodiscard]] std::string KelvoSimLoggableBody(const std::string& body);
