#include "TWapiPrefaulter.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// How far the resident pages run ahead of the writer, and in which steps they are made so. A
// short window is faster than a long one: the freshly zeroed pages are still in the processor's
// cache when the writer fills them.
constexpr qsizetype kWindow = qsizetype(4) << 20;
constexpr qsizetype kStep = qsizetype(1) << 20;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

} // namespace

TWapiPrefaulter::TWapiPrefaulter(char* buffer, qsizetype size)
    : fBuffer(buffer)
    , fSize(size)
    , fThread([this] { Run(); }) {}

TWapiPrefaulter::~TWapiPrefaulter() {
    {
        std::lock_guard lock(fMutex);
        fStopping.store(true, std::memory_order_relaxed);
    }
    fWake.notify_one();
    fThread.join();
}

void TWapiPrefaulter::Filled(qsizetype size) noexcept {
    fFilled.store(size, std::memory_order_relaxed);
    // The thread sleeps a window ahead; a wake-up every step keeps it there.
    if (size >= fNextWake) {
        fNextWake = size + kStep;
        fWake.notify_one();
    }
}

void TWapiPrefaulter::Run() noexcept {
    const auto pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(fBuffer);
    qsizetype resident = 0; // made resident up to here
    while (resident < fSize && !fStopping.load(std::memory_order_relaxed)) {
        if (resident >= fFilled.load(std::memory_order_relaxed) + kWindow) {
            std::unique_lock lock(fMutex);
            fWake.wait_for(lock, std::chrono::milliseconds(10), [this, resident] {
                return fStopping.load(std::memory_order_relaxed) ||
                       resident < fFilled.load(std::memory_order_relaxed) + kWindow;
            });
            continue;
        }
        const qsizetype next = std::min(resident + kStep, fSize);
        // Whole pages inside the buffer only: the pages at its ends may be shared with others.
        const std::uintptr_t from = (start + std::uintptr_t(resident) + pageSize - 1) & ~(pageSize - 1);
        const std::uintptr_t to = (start + std::uintptr_t(next)) & ~(pageSize - 1);
        if (to > from && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0)
            return; // not supported here: the writer's own faults do it
        resident = next;
    }
}
