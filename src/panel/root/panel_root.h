#pragma once
// The panel's root view, which the panel window hosts: its file in the QML module.

#include <QUrl>

namespace moxiwell {

[[nodiscard]] inline QUrl panelRootUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Moxiwell/Panel/Root/PanelRoot.qml"));
}

} // namespace moxiwell
