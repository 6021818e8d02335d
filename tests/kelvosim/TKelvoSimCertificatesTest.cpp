/*
 * Checks that Ensure creates a certificate set with an owner-only folder and key, reuses the same
 * files on a second call, and replaces the whole set when the server certificate was signed by
 * another CA or the key is unreadable. Read returns a file's bytes, and Mode returns its
 * permission bits.
 */
#include "TKelvoSimCertificates.h"

#include "KelvoSimTestFolder.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

mode_t Mode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    // Masking with 0777 drops the file-type bits, leaving only the permissions compared below.
    return status.st_mode & 0777;
}

TEST(TKelvoSimCertificates, ReusesAValidSetAndReplacesABrokenOne) {
    TKelvoSimTestFolder folder;
    const fs::path certs = folder.Path() / "certs";
    const auto first = TKelvoSimCertificates::Ensure(certs);
    EXPECT_FALSE(first.reused);
    EXPECT_EQ(Mode(certs), 0700u);
    EXPECT_EQ(Mode(first.keyFile), 0600u);
    const std::string ca = Read(first.caFile);
    const std::string certificate = Read(first.certFile);
    EXPECT_TRUE(ca.starts_with("-----BEGIN CERTIFICATE-----"));

    const auto second = TKelvoSimCertificates::Ensure(certs);
    EXPECT_TRUE(second.reused);
    EXPECT_EQ(Read(second.caFile), ca);
    EXPECT_EQ(Read(second.certFile), certificate);

    // A server certificate that another CA signed does not belong to the set.
    const auto other = TKelvoSimCertificates::Ensure(folder.Path() / "other");
    // The copied certificate and key match each other but not this set's CA, so the set must be
    // regenerated with a new CA.
    fs::copy_file(other.certFile, first.certFile, fs::copy_options::overwrite_existing);
    fs::copy_file(other.keyFile, first.keyFile, fs::copy_options::overwrite_existing);
    const auto mixed = TKelvoSimCertificates::Ensure(certs);
    EXPECT_FALSE(mixed.reused);
    EXPECT_NE(Read(mixed.caFile), ca);

    // After the key is overwritten with text that is not a key, one call regenerates the set and
    // the next reuses it, and the new key is again 0600.
    std::ofstream(first.keyFile, std::ios::trunc) << "garbage";
    EXPECT_FALSE(TKelvoSimCertificates::Ensure(certs).reused);
    EXPECT_TRUE(TKelvoSimCertificates::Ensure(certs).reused);
    EXPECT_EQ(Mode(first.keyFile), 0600u);
}

} // namespace
