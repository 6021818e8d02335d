// Arbitrary bytes as an executable file whose version block is read: the ELF headers, the
// section table, the section names and the block's text all come from the input. The file is
// a memory file reached through its /proc path, so no disk is written per run. Reading must
// either succeed or raise EFileVersionInfo; every query of a block that was read must answer.

#include "TFileVersionInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

int MemoryFile() {
    static const int fd = [] {
        const int created = memfd_create("fuzz-version-info", 0);
        if (created < 0) {
            perror("memfd_create");
            std::abort();
        }
        return created;
    }();
    return fd;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    if (ftruncate(fd, 0) != 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = pwrite(fd, data + done, size - done, off_t(done));
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile();
    if (!WriteAll(fd, data, size))
        std::abort();
    static const QString path = u"/proc/self/fd/"_s + QString::number(fd);

    const bool exists = TFileVersionInfo::ExistsInFile(path);
    YFileVersionInfo info;
    try {
        info = PureNew<TFileVersionInfo>(path);
    } catch (const EFileVersionInfo&) {
        return 0;
    }
    if (!exists) {
        fprintf(stderr, "FINDING: a block was read from a file that has none\n");
        std::abort();
    }
    (void)info->FileVersion()->Info();
    (void)info->ProductVersion()->Info();
    (void)info->Language();
    for (const QString& name : {u"ProductName"_s, u"FileVersion"_s, u"UserInterfaceLanguage"_s})
        (void)info->TextValue(name);
    return 0;
}
