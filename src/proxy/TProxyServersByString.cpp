#include "TProxyServersByString.h"

#include "TPureStringComparator.h"

TProxyServersByString::TProxyServersByString()
    : TPureDictionaryByString(kDefaultBucketCount, {}, StringComparator(cmCaseInsensitive)) {}

YProxyServer TProxyServersByString::Server(const QString& protocol) const {
    const YPureObject value = Value(protocol);
    return value ? value->GetSupported<TProxyServer>() : nullptr;
}
