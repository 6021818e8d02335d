#include "TProxyAuthorization.h"

QString TProxyAuthorization::InfoDetails() const {
    return FormatWithObjects(u"UserName=\"%s\", Password=\"%s\"", fUserName, QString(fPassword.size(), u'*'));
}
