/*
 * Builds the texts that name exceptions in log lines, and turns a failed assertion into a thrown
 * EPureAssertionFailed.
 */
#include "EPureException.h"

#include "PureAssert.h"

#include <cxxabi.h>

EPureException::EPureException(QString message)
    : fMessage(std::move(message))
    , fUtf8(fMessage.toUtf8()) {}

QString ExceptionText(const std::exception& exception) {
    // For the system's own exceptions the QString message is used directly, not its UTF-8 copy
    // behind what().
    if (auto* own = dynamic_cast<const EPureException*>(&exception))
        return FormatWithObjects(u"%s: %s", ClassNameOf(typeid(exception)), own->Message());
    return FormatWithObjects(u"%s: %s", ClassNameOf(typeid(exception)), exception.what());
}

QString ExceptionText(const std::exception_ptr& exception) {
    if (!exception)
        return QStringLiteral("nil");
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return ExceptionText(e);
    } catch (...) {
        // Reached for thrown values not derived from std::exception; the ABI call reports the type
        // being handled, and a null result is shown as "?".
        const std::type_info* type = abi::__cxa_current_exception_type();
        return FormatWithObjects(u"Non-standard exception: %s",
                                 type ? ClassNameOf(*type) : QStringLiteral("?"));
    }
}

void PureAssertionFailed(const char* condition, const char* file, int line) {
    const QString path = QString::fromUtf8(file);
    throw EPureAssertionFailed(u"Assertion failure: %s (%s, line %d)", condition,
                               path.mid(path.lastIndexOf(u'/') + 1), line);
}
