/*
 * Creates a uniquely named folder under the system temporary folder on construction, and removes
 * it with all its contents on destruction. mkdtemp fills in the XXXXXX of the pattern in place.
 * Copying is deleted, so only one object ever removes the folder.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A fresh folder under the temporary folder, removed with its contents at the end.
class TKelvoSimTestFolder final {
public:
    TKelvoSimTestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-sim-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("Cannot create a temporary folder");
        fPath = pattern;
    }
    ~TKelvoSimTestFolder() {
        // Removal errors are swallowed so that the destructor never throws.
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    TKelvoSimTestFolder(const TKelvoSimTestFolder&) = delete;
    TKelvoSimTestFolder& operator=(const TKelvoSimTestFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return fPath; }

private:
    std::filesystem::path fPath;
};
