#include "TPureObject.h"

#include "EPureException.h"
#include "PureApplication.h"
#include "PureLogs.h"
#include "TPureLog.h"
#include "TPureWeakReference.h"

#include <QCryptographicHash>

namespace {

// The destruction running on this thread, so that the last guard (in ~TPureObject, where the
// dynamic type is already gone) can name the class and hand its message back to Destroy.
struct TDestruction {
    const TPureObject* object;
    const std::type_info* type;
    TDestruction* outer;
    QString misuse;
};
thread_local TDestruction* tDestruction = nullptr;
// Set by a destructor that found references left behind: the storage must not be released.
thread_local bool tKeepStorage = false;

const char16_t kRemainingReferences[] =
    u"Remaining %d references after destroying of object %s<%s: %p>. Remaining references has been probably "
    u"created in destructor (or in exception raising constructor) of this object.";
const char16_t kDestroyingWithReferences[] =
    u"Destroying object %s<%s: %p> with %d existing references. Probably unwanted call of method Free or "
    u"Destroy of this object which has reference counting life management.";

} // namespace

QString PureInterfaceIdOf(const std::type_info& type) {
    const QByteArray hex =
        QCryptographicHash::hash(ClassNameOf(type).toUtf8(), QCryptographicHash::Md5).toHex().toUpper();
    return u'{' + QLatin1String(hex.mid(0, 8)) + u'-' + QLatin1String(hex.mid(8, 4)) + u'-' +
           QLatin1String(hex.mid(12, 4)) + u'-' + QLatin1String(hex.mid(16, 4)) + u'-' +
           QLatin1String(hex.mid(20, 12)) + u'}';
}

int TPureObject::AddRef() const noexcept {
    int count = fReferenceCount.load(std::memory_order_relaxed);
    do {
        if (count == -1)
            return -1;
    } while (!fReferenceCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed));
    return count + 1;
}

bool TPureObject::TryAddRef() const noexcept {
    int count = fReferenceCount.load(std::memory_order_relaxed);
    do {
        if (count <= 0)
            return false;
    } while (!fReferenceCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel));
    return true;
}

int TPureObject::Release() const noexcept {
    int count = fReferenceCount.load(std::memory_order_relaxed);
    do {
        if (count == -1)
            return -1;
    } while (!fReferenceCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
    if (count - 1 != 0)
        return count - 1;
    // A release cannot raise (it runs in handle destructors), so a broken life cycle found
    // here goes to the application's error handler, where an exception would have ended.
    const QString misuse = const_cast<TPureObject*>(this)->Destroy();
    if (!misuse.isEmpty())
        HandleApplicationError(std::make_exception_ptr(EPureError(misuse)));
    return 0;
}

void TPureObject::Free() {
    const int count = ReferenceCount();
    if (count < 0)
        return;
    if (count > 0) {
        fReferenceCount.store(-1, std::memory_order_release);
        throw EPureError(kDestroyingWithReferences, ClassName(), IdentityIdentifier(),
                         static_cast<const void*>(this), count);
    }
    const QString misuse = Destroy();
    if (!misuse.isEmpty())
        throw EPureError(misuse);
}

QString TPureObject::Destroy() {
    TDestruction destruction{this, &typeid(*this), tDestruction, {}};
    tDestruction = &destruction;
    if (TPureWeakReference* weak = fWeakReference.load(std::memory_order_acquire))
        weak->Reset();
    // References taken and dropped by the destructors must not start a second destruction.
    fReferenceCount.store(1, std::memory_order_release);
    delete this;
    tDestruction = destruction.outer;
    return destruction.misuse;
}

TPureObject::~TPureObject() {
    if (TPureWeakReference* weak = fWeakReference.exchange(nullptr, std::memory_order_acq_rel)) {
        weak->Reset();
        weak->Release();
    }
    const int remaining = fReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining <= 0)
        return;
    fReferenceCount.store(-1, std::memory_order_release);
    const bool destroying = tDestruction && tDestruction->object == this;
    const QString message = FormatWithObjects(kRemainingReferences, remaining,
                                              ClassNameOf(destroying ? *tDestruction->type : typeid(*this)),
                                              IdentifierOf(this), static_cast<const void*>(this));
    if (destroying)
        tDestruction->misuse = message;
    else // a constructor that raised: no caller is waiting for the message
        HandleApplicationError(std::make_exception_ptr(EPureError(message)));
    tKeepStorage = true; // last: the next operator delete on this thread is this object's
}

void* TPureObject::operator new(std::size_t size) {
    return ::operator new(size);
}

void TPureObject::operator delete(void* storage) noexcept {
    if (tKeepStorage) {
        tKeepStorage = false;
        return;
    }
    ::operator delete(storage);
}

QString TPureObject::ClassName() const {
    return ClassNameOf(typeid(*this));
}

QString TPureObject::Info() const {
    QString details = InfoDetails();
    if (details.isEmpty())
        details = FormatWithObjects(u"%s(%d)", IdentityIdentifier(), ReferenceCount());
    return FormatWithObjects(u"<%s: %s>", ClassName(), details);
}

QString TPureObject::InfoDetails() const {
    return {};
}

bool TPureObject::IsEqual(const TPureObject* other) const {
    return IsIdentical(other);
}

TPureHash TPureObject::Hash() const {
    PureLog().Warning(this, u"Base hash method is not optimal.");
    return 0;
}

QString TPureObject::IdentityIdentifier() const {
    return IdentifierOf(static_cast<const void*>(this));
}

TRef<TPureWeakReference> TPureObject::WeakReference() const {
    TPureWeakReference* weak = fWeakReference.load(std::memory_order_acquire);
    if (!weak) {
        auto created = PureNew<TPureWeakReference>(const_cast<TPureObject*>(this));
        TPureWeakReference* expected = nullptr;
        if (fWeakReference.compare_exchange_strong(expected, created.get(), std::memory_order_acq_rel))
            weak = created.Detach(); // the object keeps this reference until its destruction
        else
            weak = expected;
    }
    return TRef<TPureWeakReference>(weak);
}

void TPureObject::RaiseNotSupporting(const QString& interfaceId) const {
    throw EPureError(u"Object of class %s is not supporting interface %s.", ClassName(), interfaceId);
}

void TPureObject::RaiseNotHiding(const std::type_info& requested) const {
    throw EPureError(u"Interface is not hidding object %s but object %s.", ClassNameOf(requested), ClassName());
}

bool TPureWeakReference::Exists() const {
    std::lock_guard lock(fMutex);
    return fInstance != nullptr;
}

YPureObject TPureWeakReference::StrongReference() const {
    std::lock_guard lock(fMutex);
    if (!fInstance)
        return nullptr;
    // Only an object still counted may be revived; one whose last release is under way is not.
    if (!fInstance->TryAddRef())
        return nullptr;
    YPureObject reference(fInstance);
    fInstance->Release(); // the handle holds its own count now
    return reference;
}

void TPureWeakReference::Reset() {
    std::lock_guard lock(fMutex);
    fInstance = nullptr;
}

QString TPureWeakReference::Info() const {
    std::lock_guard lock(fMutex);
    if (!fInstance)
        return QStringLiteral("<Weak=nil>");
    return FormatWithObjects(u"<Weak=%s<%s: %p>>", fInstance->ClassName(), fInstance->IdentityIdentifier(),
                             static_cast<const void*>(fInstance));
}

TPureHash TPureWeakReference::Hash() const {
    return NormalizedHash(std::int64_t(reinterpret_cast<std::uintptr_t>(this)));
}
