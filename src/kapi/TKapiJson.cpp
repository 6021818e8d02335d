#include "TKapiJson.h"

#include "KapiExceptions.h"
#include "PureAssert.h"

#include <nlohmann/json.hpp>

namespace {

// Writing the text of a document recurses once per level of nesting, so a reply nested deeper
// than any real one (they have four levels) is refused at parsing instead of exhausting the
// stack when it is logged.
constexpr int kMaxLevels = 256;

} // namespace

TKapiJson::TKapiJson()
    : TKapiJson(TJsonValue::object()) {}

TKapiJson::TKapiJson(TJsonValue root)
    : fRoot(std::make_unique<TJsonValue>(std::move(root))) {
    PURE_ASSERT(fRoot->is_object());
}

TKapiJson::~TKapiJson() = default;

YKapiJson TKapiJson::Parse(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    bool tooDeep = false;
    const auto watchDepth = [&tooDeep](int depth, TJsonValue::parse_event_t, TJsonValue&) {
        if (depth >= kMaxLevels) // the outermost value has depth 0
            tooDeep = true;
        return !tooDeep; // drops the rest of a document that is refused anyway
    };
    TJsonValue root = TJsonValue::parse(utf8.begin(), utf8.end(), watchDepth, /*allow_exceptions*/ false);
    if (tooDeep || !root.is_object())
        throw EKapiJsonParsingError(QStringLiteral("JSON syntax error"));
    return PureNew<TKapiJson>(std::move(root));
}

std::string TKapiJson::Text() const {
    // Every string came from valid UTF-8 or from a QString; replacing keeps an odd one from
    // turning the writing of a log line into an exception.
    return fRoot->dump(-1, ' ', false, TJsonValue::error_handler_t::replace);
}

QString TKapiJson::Info() const {
    const std::string text = Text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

YPureData TKapiJson::ToUtf8() const {
    return DataFromBytes(QByteArray::fromStdString(Text()));
}
