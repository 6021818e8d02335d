#pragma once

#include <QString>

// The wizard's user-visible texts, in one place.

// The Next button's caption of a page that names none.
extern const QString CaptionNextDefault;

// The sign-in pages and the connection settings.
extern const QString KapiLoginTitle;
extern const QString KapiLoginSubTitle;
extern const QString KapiLoginDescription;
extern const QString ConnectionSetupLink;
extern const QString KelvoItemFormat;
extern const QString UserIdCaption;
extern const QString PasswordCaption;
extern const QString SaveAuthorizationCaption;
extern const QString ShowPasswordCaption;
extern const QString UserIdMissing;
extern const QString PasswordMissing;
extern const QString ProxyLoginTitle;
extern const QString ProxyLoginSubTitle;
extern const QString ProxyLoginDescription;
extern const QString UserNameCaption;
extern const QString UserNameMissing;
extern const QString ProxyRoutingCaption;
extern const QString RoutingGroupCaption;
extern const QString SystemRoutingCaption;
extern const QString DirectRoutingCaption;
extern const QString CustomRoutingCaption;
extern const QString HostCaption;
extern const QString PortCaption;
extern const QString OkCaption;
extern const QString CancelCaption;
extern const QString ProxyHostMissing;
extern const QString ProxyHostInvalid;
extern const QString ProxyPortMissing;
extern const QString ProxyPortInvalid;

// The product pages.
extern const QString FetchProductsSubTitle;
extern const QString SelectProductTitle;
extern const QString SelectProductSubTitle;
extern const QString CompanyIcFormat;
extern const QString NoProductsFormat;
extern const QString SubscriptionValidFormat;
extern const QString SubscriptionEndedFormat;
extern const QString NoProductSelected;
extern const QString SubscriptionEndedMessage;
