#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// Static facts about the program that views show (name, version).
class AppInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    using QObject::QObject;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString version() const;
};

} // namespace moxiwell
