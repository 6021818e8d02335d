#pragma once

#include "TPureObject.h"

#include <mutex>

// The system's lock: recursive, so the owning thread may enter again. Sections nest in one
// order only: a session task's section, then a log's, then the log writer's.
class TPureCriticalSection final : public TPureObject {
public:
    void Enter() { fSection.lock(); }
    void Leave() { fSection.unlock(); }
    [[nodiscard]] bool TryEnter() { return fSection.try_lock(); }

private:
    std::recursive_mutex fSection;
};

using YPureCriticalSection = TRef<TPureCriticalSection>;

// Holds a section for the lifetime of a scope.
class TPureSectionLock final {
public:
    explicit TPureSectionLock(TPureCriticalSection& section)
        : fSection(section) {
        fSection.Enter();
    }
    ~TPureSectionLock() { fSection.Leave(); }
    TPureSectionLock(const TPureSectionLock&) = delete;
    TPureSectionLock& operator=(const TPureSectionLock&) = delete;

private:
    TPureCriticalSection& fSection;
};
