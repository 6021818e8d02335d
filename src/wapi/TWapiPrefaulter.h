#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QtGlobal>

// Makes the pages of a large receive buffer resident a little ahead of the bytes that fill
// them, on a thread of its own. Each first write to a fresh page of memory stops the writer for
// a page fault in which the kernel zeroes and charges the page; on a fast connection those
// faults, not the network, bound the download, and while the receiving thread serves them the
// peer waits. Ahead of the writer the faults overlap with the transfer instead.
//
// Pages are only made resident, never written, so the writer may fill them at any time. The
// buffer must stay where it is until the prefaulter is destroyed, which stops its thread. Where
// the system cannot do it (a kernel before Linux 5.14), the writer faults the pages in itself.
class TWapiPrefaulter final {
public:
    // Worth a thread from this size on.
    static constexpr qsizetype kMinimumSize = qsizetype(16) << 20;

    TWapiPrefaulter(char* buffer, qsizetype size);
    ~TWapiPrefaulter();
    TWapiPrefaulter(const TWapiPrefaulter&) = delete;
    TWapiPrefaulter& operator=(const TWapiPrefaulter&) = delete;

    // The writer has filled the buffer up to this size.
    void Filled(qsizetype size) noexcept;

private:
    void Run() noexcept;

    char* const fBuffer;
    const qsizetype fSize;
    std::atomic<qsizetype> fFilled{0};
    qsizetype fNextWake = 0; // the writer's own
    std::atomic<bool> fStopping{false};
    std::mutex fMutex;
    std::condition_variable fWake;
    std::thread fThread;
};
