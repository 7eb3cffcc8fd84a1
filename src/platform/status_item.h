#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace moxiwell {

// One entry of the status menu: a separator when title is empty. checked is read each
// time the menu is about to show, so check marks follow the settings at that moment.
struct StatusMenuEntry {
    QString title{};
    std::function<void()> action{};
    std::function<bool()> checked{}; // absent: not checkable
};

// The tray item (a StatusNotifierItem, or an XEmbed icon where the desktop has that). Every
// click reports `clicked`; a right click also opens the menu built from the entries.
class StatusItem : public QObject {
    Q_OBJECT

public:
    StatusItem(const QIcon& icon, const QString& description, QList<StatusMenuEntry> entries,
               QObject* parent = nullptr);
    ~StatusItem() override;

    [[nodiscard]] QMenu* menu() const;
    // Re-reads every entry's check mark.
    void refreshChecks();

signals:
    void clicked(bool rightClick);

private:
    QList<StatusMenuEntry> entries_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* tray_ = nullptr;
};

} // namespace moxiwell
