// The taskbar progress of the free desktops: the launcher entry signal that Unity introduced
// and that the docks and taskbars of GNOME, KDE Plasma and others understand.
#include "TTaskbarProgress.h"

#include <QDBusMessage>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

void TTaskbarProgress::Publish(bool visible, double fraction) {
    if (!fBus.isConnected())
        return;
    if (fPublished && visible == fPublishedVisible && (!visible || fraction == fPublishedFraction))
        return;
    fPublished = true;
    fPublishedVisible = visible;
    fPublishedFraction = fraction;

    QVariantMap properties{{u"progress-visible"_s, visible}};
    if (visible)
        properties.insert(u"progress"_s, fraction);
    QDBusMessage signal = QDBusMessage::createSignal(u"/com/canonical/unity/launcherentry/tandrel"_s,
                                                     u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s);
    signal << fApplicationUri << properties;
    fBus.send(signal);
}
