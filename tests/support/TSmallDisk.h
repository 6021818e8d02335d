#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QString>

// A small tmpfs of its own at a folder, so that a test can really fill a disk. Mounting needs
// root; where it is refused, Mounted() is false and Error() says why (tests then skip).
class TSmallDisk final {
public:
    TSmallDisk(const QString& folder, const char* size)
        : fFolder(folder) {
        const std::string options = std::string("size=") + size;
        if (!QDir().mkpath(fFolder))
            fError = "cannot create the mount folder";
        else if (::mount("tmpfs", QFile::encodeName(fFolder).constData(), "tmpfs", 0, options.c_str()) != 0)
            fError = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
        else
            fMounted = true;
    }
    ~TSmallDisk() {
        if (fMounted)
            ::umount(QFile::encodeName(fFolder).constData());
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    [[nodiscard]] bool Mounted() const noexcept { return fMounted; }
    [[nodiscard]] const std::string& Error() const noexcept { return fError; }
    [[nodiscard]] const QString& Folder() const noexcept { return fFolder; }

private:
    QString fFolder;
    bool fMounted = false;
    std::string fError;
};
