/*
 * Tests the reference-counted object life cycle: reference counts, weak references, destruction
 * exactly once, and the errors raised or reported when that cycle is broken. TCounted counts its
 * destructions in gDestroyed, and RecordingHandler swaps in an application error handler that
 * keeps each reported text. Further tests cover Info, queries by interface or class, identity
 * equality, atomic counting across threads, a publish-once race, and a weak-to-strong race against
 * the last release.
 */
#include "TPureObject.h"

#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "PureApplication.h"
#include "PureGlobals.h"
#include "TPureWeakReference.h"

#include <atomic>
#include <thread>
#include <vector>

#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Atomic because the thread tests may run destructors on several threads.
std::atomic<int> gDestroyed = 0; // objects may end on several threads at once
// Broken objects are never freed; keeping their addresses tells the leak checker so.
std::vector<const void*>* gAbandoned = new std::vector<const void*>;

class TCounted : public TPureObject {
public:
    // Each destruction adds one, so a test can check that an object was destroyed exactly once, or
    // not at all.
    ~TCounted() override { ++gDestroyed; }
};

class TQueried : public TPureCopyable {
public:
    // Returns a new object each time, so CopyOf gives a different instance.
    YPureCopyable Copy() const override { return PureNew<TQueried>(); }
};

// Records what reaches the application's error handler.
class RecordingHandler {
public:
    // Keeps the previous handler and restores it in the destructor, even when an ASSERT leaves the
    // test early.
    RecordingHandler() {
        fPrevious = SetApplicationErrorHandler(
            [this](std::exception_ptr error, const TPureObject*) { fTexts.push_back(ExceptionText(error)); });
    }
    ~RecordingHandler() { SetApplicationErrorHandler(fPrevious); }
    const std::vector<QString>& Texts() const { return fTexts; }

private:
    TPureApplicationErrorHandler fPrevious;
    std::vector<QString> fTexts;
};

} // namespace

TEST(TPureObject, LifeCycleCountsAndDestroysOnce) {
    gDestroyed = 0;
    YPureWeakReference weak;
    {
        TRef<TCounted> object = PureNew<TCounted>();
        EXPECT_EQ(object->ReferenceCount(), 1);
        weak = object->WeakReference();
        // WeakReference returns the same weak object on every call.
        EXPECT_EQ(weak, object->WeakReference()); // the same weak reference every time
        EXPECT_TRUE(weak->Exists());
        EXPECT_EQ(weak->StrongReference().get(), object.get());
        TRef<TCounted> second = object;
        EXPECT_EQ(object->ReferenceCount(), 2);
    }
    // Leaving the block drops both strong references, and the object is destroyed once.
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_FALSE(weak->Exists());
    EXPECT_FALSE(weak->StrongReference());
    // The weak reference outlives its object and then reports nil.
    EXPECT_EQ(weak->Info(), u"<Weak=nil>"_s);
}

TEST(TPureObject, FreeWithReferencesBreaksTheLifeCycle) {
    gDestroyed = 0;
    TRef<TCounted> first = PureNew<TCounted>();
    TRef<TCounted> second = first;
    try {
        // Free on an object that still has two references raises instead of destroying it.
        first->Free();
        FAIL() << "Free must raise";
    } catch (const EPureError& error) {
        EXPECT_THAT(error.Message().toStdString(), StartsWith("Destroying object TCounted<"));
        EXPECT_THAT(
            error.Message().toStdString(),
            HasSubstr("> with 2 existing references. Probably unwanted call of method Free or Destroy of "
                      "this object which has reference counting life management."));
    }
    // A count of -1 marks the object as having left the normal life cycle.
    EXPECT_EQ(first->ReferenceCount(), -1);
    gAbandoned->push_back(first.get());
    first.reset();
    // Releasing the last references to the broken object neither destroys it nor raises.
    second.reset(); // neither destroys nor raises: the object is left alone for good
    EXPECT_EQ(gDestroyed, 0);
}

TEST(TPureObject, FreeOfAnUnreferencedObjectDestroysIt) {
    gDestroyed = 0;
    // Made with plain new and finished with EndConstruction; with no references held, Free
    // destroys it at once.
    TCounted* object = new TCounted;
    object->EndConstruction();
    object->Free();
    EXPECT_EQ(gDestroyed, 1);
}

namespace {
// Objects whose life cycle a test breaks on purpose are never freed; these keep them
// reachable for ever, and nothing may touch them once their destructors have run.
TRef<TPureObject>* gKeptByDestructor = new TRef<TPureObject>;
TRef<TPureObject>* gKeptByConstructor = new TRef<TPureObject>;

class TResurrecting : public TPureObject {
public:
    // Takes a new strong reference to this while it is being destroyed and stores it globally.
    ~TResurrecting() override { *gKeptByDestructor = YPureObject(this); }
};

class TThrowingConstructor : public TPureObject {
public:
    // Stores a reference to itself and then throws, so the half-built object still has a reference
    // when it is destroyed.
    TThrowingConstructor() {
        *gKeptByConstructor = YPureObject(this);
        throw std::runtime_error("constructor failed");
    }
};
} // namespace

TEST(TPureObject, ReferenceTakenInDestructorIsReported) {
    RecordingHandler handler;
    PureNew<TResurrecting>().reset();
    // The handler gets exactly one report, and its text begins with the exception class name.
    ASSERT_EQ(handler.Texts().size(), 1u);
    const std::string text = handler.Texts()[0].toStdString();
    EXPECT_THAT(text,
                StartsWith("EPureError: Remaining 1 references after destroying of object TResurrecting<"));
    EXPECT_THAT(text,
                HasSubstr("Remaining references has been probably created in destructor (or in exception "
                          "raising constructor) of this object."));
}

TEST(TPureObject, ReferenceKeptByFailingConstructorIsReported) {
    RecordingHandler handler;
    // The constructor's exception comes out of PureNew unchanged, and the leftover reference is
    // also reported to the handler.
    EXPECT_THROW((void)PureNew<TThrowingConstructor>(), std::runtime_error);
    ASSERT_EQ(handler.Texts().size(), 1u);
    EXPECT_THAT(handler.Texts()[0].toStdString(),
                HasSubstr("Remaining 1 references after destroying of object"));
}

TEST(TPureObject, InfoShowsIdentifierAndCount) {
    TRef<TCounted> object = PureNew<TCounted>();
    TRef<TCounted> second = object;
    // Info gives the class, the identity identifier and the reference count in parentheses, here
    // 2; ToString returns the same text.
    EXPECT_EQ(object->Info(), u"<TCounted: "_s + object->IdentityIdentifier() + u"(2)>"_s);
    EXPECT_EQ(object->ToString(), object->Info());
}

TEST(TPureObject, QueriesByInterfaceAndClass) {
    YPureObject object = PureNew<TQueried>();
    // Supporting<T> answers yes or no, while Supporting(copyable) also fills the reference, which
    // points to the same object.
    EXPECT_TRUE(object->Supporting<TPureCopyable>());
    YPureCopyable copyable;
    EXPECT_TRUE(object->Supporting(copyable));
    EXPECT_EQ(copyable.get(), object.get());
    // Hiding checks the concrete class behind the interface.
    EXPECT_TRUE(object->Hiding<TQueried>());
    EXPECT_NE(CopyOf(copyable).get(), copyable.get());

    YPureObject plain = PureNew<TCounted>();
    try {
        (void)plain->GetSupported<TPureCopyable>();
        FAIL();
    } catch (const EPureError& error) {
        // The message names the class and the interface identifier, which has the braced uppercase
        // GUID form checked below.
        EXPECT_EQ(error.Message(), u"Object of class TCounted is not supporting interface "_s +
                                       PureInterfaceId<TPureCopyable>() + u"."_s);
        EXPECT_TRUE(
            QRegularExpression(u"^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"_s)
                .match(PureInterfaceId<TPureCopyable>())
                .hasMatch());
    }
    try {
        (void)plain->GetHidden<TQueried>();
        FAIL();
    } catch (const EPureError& error) {
        // GetHidden names both the expected class and the actual class.
        EXPECT_EQ(error.Message(), u"Interface is not hidding object TQueried but object TCounted."_s);
    }
}

TEST(TPureObject, EqualityDefaultsToIdentity) {
    YPureObject a = PureNew<TCounted>();
    YPureObject b = PureNew<TCounted>();
    EXPECT_TRUE(a->IsEqual(a));
    EXPECT_FALSE(a->IsEqual(b));
    EXPECT_FALSE(a->IsIdentical(nullptr));
    // ObjectsAreEqual treats two nulls as equal and a null against an object as unequal, in either
    // order.
    EXPECT_TRUE(ObjectsAreEqual(YPureObject(), YPureObject()));
    EXPECT_FALSE(ObjectsAreEqual(YPureObject(), a));
    EXPECT_FALSE(ObjectsAreEqual(a, YPureObject()));
    // Asking for references of a null object gives null rather than raising.
    EXPECT_FALSE(WeakReferenceOf(YPureObject()));
    EXPECT_FALSE(StrongReferenceOf(nullptr));
}

TEST(TPureObject, WeakReferenceInfoNamesTheObject) {
    YPureObject object = PureNew<TCounted>();
    const QString info = object->WeakReference()->Info();
    // The address is written as 16 uppercase hex digits, zero-padded, after the class and identity
    // identifier.
    EXPECT_EQ(info, u"<Weak=TCounted<"_s + object->IdentityIdentifier() + u": "_s +
                        QStringLiteral("%1").arg(quintptr(object.get()), 16, 16, QChar(u'0')).toUpper() +
                        u">>"_s);
}

// Four threads each copy the reference and make a weak-to-strong round trip 100000 times;
// afterwards the count must be back to exactly 1.
TEST(TPureObject, CountingIsAtomicAcrossThreads) {
    gDestroyed = 0;
    TRef<TCounted> object = PureNew<TCounted>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < 100000; ++i) {
                TRef<TCounted> copy = object;
                (void)copy->WeakReference()->StrongReference();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(object->ReferenceCount(), 1);
    object.reset();
    EXPECT_EQ(gDestroyed, 1);
}

// Eight threads race to publish their own object through AssignOnce. Exactly one object survives,
// and the other seven are destroyed.
TEST(TPureObject, AssignOncePublishesOneWinnerUnderRace) {
    gDestroyed = 0;
    std::atomic<TCounted*> global{nullptr};
    std::vector<YPureWeakReference> candidates(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < candidates.size(); ++t)
        threads.emplace_back([&, t] {
            TRef<TCounted> candidate = PureNew<TCounted>();
            candidates[t] = candidate->WeakReference();
            // The moved reference is either published into global or dropped when another thread
            // has already won.
            AssignOnce(global, std::move(candidate));
        });
    for (auto& thread : threads)
        thread.join();
    int alive = 0;
    for (const auto& weak : candidates) {
        if (weak->Exists()) {
            ++alive;
            EXPECT_EQ(weak->StrongReference().get(), global.load());
        }
    }
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(gDestroyed, 7);
    // global holds a raw pointer, so the reference it was given must be released by hand before
    // the eighth object is destroyed.
    global.load()->Release(); // the winner's published reference
    EXPECT_EQ(gDestroyed, 8);
}

// Over 2000 rounds, StrongReference races the last release. It either returns null or an object
// that is still alive with a count of at least 1.
TEST(TPureObject, StrongReferenceRacingTheLastReleaseNeverRevives) {
    for (int round = 0; round < 2000; ++round) {
        TRef<TCounted> object = PureNew<TCounted>();
        YPureWeakReference weak = object->WeakReference();
        std::thread releaser([&object] { object.reset(); });
        YPureObject revived = weak->StrongReference();
        releaser.join();
        if (revived) {
            EXPECT_GE(revived->ReferenceCount(), 1);
        }
    }
}
