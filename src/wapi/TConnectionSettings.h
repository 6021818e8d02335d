#pragma once

#include <chrono>

#include <QString>

struct TWapiTimeouts {
    // The whole connection set-up, TLS handshake included.
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    // A transfer that moves fewer than lowSpeedLimit bytes per second for lowSpeedTime ends in
    // a time-out. There is deliberately no limit on the whole exchange: a large download on a
    // slow line must be able to finish.
    std::chrono::seconds lowSpeedTime{60};
    long lowSpeedLimit = 1;
};

// How the program reaches its servers besides the proxy routing. Each front end builds one from
// its options; it travels with the session and every request's configuration, so that a test or
// a second session can use other settings without touching anything process-wide.
struct TConnectionSettings {
    // Replaces the edition's session start address when not empty (an absolute https URL,
    // checked where it is read: a simulated or staging server).
    QString startUrl;
    // A PEM file of CA certificates trusted besides the system's; empty for none.
    QString additionalCaFile;
    TWapiTimeouts timeouts;
    // The pause before the first resume of a broken file transfer; the later ones double it.
    std::chrono::milliseconds firstResumePause{std::chrono::seconds(1)};
    // The folder the session start hands to the TLS backend's check (the data folder); empty
    // skips the check.
    QString tlsFolder;
};
