/*
 * Holds a response's code and reason phrase, fixed once it is built.
 */
#pragma once

#include "PureGlobals.h"

#include <QString>

// The status of a response: the code and the reason phrase. Immutable.
class TWapiResponseStatus final : public TPureCopyable {
public:
    TWapiResponseStatus(int code, QString text)
        : fCode(code)
        , fText(std::move(text)) {}

    [[nodiscard]] int Code() const noexcept { return fCode; }
    [[nodiscard]] const QString& Text() const noexcept { return fText; }

    [[nodiscard]] YPureCopyable Copy() const override {
        // Because the status can never change, its copy is the same object: a new reference, not a
        // new status.
        return YPureCopyable(const_cast<TWapiResponseStatus*>(this));
    }
    // 404:"Not Found"
    [[nodiscard]] QString Info() const override;
    using TPureObject::IsEqual;
    [[nodiscard]] bool IsEqual(const TPureObject* other) const override;
    [[nodiscard]] TPureHash Hash() const override;

private:
    const int fCode;
    const QString fText;
};

using YWapiResponseStatus = TRef<TWapiResponseStatus>;
