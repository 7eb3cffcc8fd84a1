/*
 * Builds a tray icon and its context menu from a list of entries. Each entry becomes one menu
 * action in the same position, and refreshChecks() relies on that pairing to copy the entries'
 * checked callbacks onto the actions. Clicks on the icon are passed on through clicked().
 */
#include "platform/status_item.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace moxiwell {

StatusItem::StatusItem(const QIcon& icon, const QString& description,
                       QList<StatusMenuEntry> entries, QObject* parent)
    : QObject(parent)
    , entries_(std::move(entries))
    , menu_(std::make_unique<QMenu>())
    , tray_(new QSystemTrayIcon(icon, this))
{
    for (const StatusMenuEntry& e : entries_) {
        if (e.title.isEmpty()) {
            // A separator is an action too, so positions in menu_->actions() stay equal to
            // positions in entries_.
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(e.title);
        action->setCheckable(static_cast<bool>(e.checked));
        connect(action, &QAction::triggered, this, [run = e.action] {
            if (run)
                run();
        });
    }
    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusItem::refreshChecks);
    tray_->setToolTip(description);
    tray_->setContextMenu(menu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Context) {
                    refreshChecks();
                    emit clicked(true);
                } else if (reason == QSystemTrayIcon::Trigger) {
                    emit clicked(false);
                }
            });
    refreshChecks();
    tray_->show();
}

StatusItem::~StatusItem() = default;

QMenu* StatusItem::menu() const
{
    return menu_.get();
}

void StatusItem::refreshChecks()
{
    const QList<QAction*> actions = menu_->actions();
    for (qsizetype i = 0; i < actions.size() && i < entries_.size(); ++i) {
        // setChecked() does not emit triggered, so refreshing a mark does not run the entry's
        // action.
        if (entries_[i].checked)
            actions[i]->setChecked(entries_[i].checked());
    }
}

} // namespace moxiwell
