#pragma once

#include <dlfcn.h>

#include <QString>

// A system library opened when a run first needs it instead of being linked in: every linked
// library is mapped and relocated before main, and the command line would pay for the desktop's
// keyring and proxy libraries (with GIO and the rest they bring) on every call, most of which
// never use them. The library stays loaded until the process ends.
class TLateLibrary final {
public:
    explicit TLateLibrary(const char* soname)
        : fSoname(soname)
        , fHandle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (fHandle == nullptr)
            fError = QString::fromLocal8Bit(::dlerror());
    }

    // Binds the function of that name, typed by the library's own header: searched in the
    // library and in the libraries it depends on. False, with the reason in Error(), when the
    // library or the function is missing.
    template <class Function>
    bool Bind(Function*& function, const char* name) {
        function = fHandle ? reinterpret_cast<Function*>(::dlsym(fHandle, name)) : nullptr;
        if (function == nullptr && fError.isEmpty())
            fError = QString::fromLatin1("%1 has no %2")
                         .arg(QString::fromLatin1(fSoname), QString::fromLatin1(name));
        return function != nullptr;
    }

    // Why the library or one of the bound functions cannot be used; empty when all can.
    [[nodiscard]] const QString& Error() const noexcept { return fError; }

private:
    const char* fSoname;
    void* fHandle;
    QString fError;
};
