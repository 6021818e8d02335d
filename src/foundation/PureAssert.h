#pragma once

// Contract checks. A failed check is a programming error: it throws EPureAssertionFailed
// naming the source file and line, which the application's top-level handler reports.
#define PURE_ASSERT(condition)                                                                               \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::PureAssertionFailed(#condition, __FILE__, __LINE__);                                           \
    } while (false)

[[noreturn]] void PureAssertionFailed(const char* condition, const char* file, int line);
