#pragma once

#include <filesystem>

// The simulator's own certificate authority and the server certificate it signs for
// 127.0.0.1 and localhost, kept as PEM files in one folder. A client trusts the server by
// adding ca.pem as a trusted CA. The CA's key is never stored: once the server certificate
// is signed it is thrown away, so the folder cannot be used to mint other certificates.
class TKelvoSimCertificates final {
public:
    // Reuses the files in the folder when they form a valid set that stays valid for at least
    // a week; otherwise makes a new set. Creates the folder (owner-only) when missing; a lock
    // file keeps two servers that start at once from mixing their sets. Throws
    // std::runtime_error when the folder cannot be used.
    [[nodiscard]] static TKelvoSimCertificates Ensure(const std::filesystem::path& folder);

    std::filesystem::path caFile;   // ca.pem
    std::filesystem::path certFile; // server.pem
    std::filesystem::path keyFile;  // server-key.pem, readable by the owner only
    bool reused = false;
};
