#pragma once

#include "KapiJson.h"
#include "TPureData.h"
#include "TPureObject.h"

#include <memory>

class TKapiJson;
using YKapiJson = TRef<TKapiJson>;

// A JSON document of the server protocol: a request body being built or a parsed reply. The
// root is always an object. Used by one thread at a time.
class TKapiJson final : public TPureObject {
public:
    // An empty root object.
    TKapiJson();
    // Takes the root, which must be an object.
    explicit TKapiJson(TJsonValue root);

    // Raises EKapiJsonParsingError "JSON syntax error" for a text that is not a JSON object
    // (the reader's own message is not passed on).
    [[nodiscard]] static YKapiJson Parse(QStringView text);

    [[nodiscard]] TJsonValue& Root() noexcept { return *fRoot; }
    [[nodiscard]] const TJsonValue& Root() const noexcept { return *fRoot; }

    // The compact JSON text, which is also what ToString gives.
    [[nodiscard]] QString Info() const override;
    // The JSON text as UTF-8 without byte-order mark: the body of a request.
    [[nodiscard]] YPureData ToUtf8() const;

protected:
    ~TKapiJson() override;

private:
    [[nodiscard]] std::string Text() const;

    std::unique_ptr<TJsonValue> fRoot;
};
