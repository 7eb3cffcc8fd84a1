#pragma once

#include "model/records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

class Lists;
class PanelState;
class Store;

// One pill of the tab picker.
struct TabPill {
    Tab tab = Tab::All;
    QString title{};
    std::optional<int> count{};
    friend bool operator==(const TabPill&, const TabPill&) = default;
};

// The panel's tab pills, in order: all and today with the number of tasks their lists hold,
// then the calendar without a count.
[[nodiscard]] QList<TabPill> tabPills(const Lists& lists);
// The highlighted pill for a tab: its position among the pills, 0 for a tab without a pill.
[[nodiscard]] int tabPosition(Tab tab);
// The tab of a pill's position (all for a position without a pill).
[[nodiscard]] Tab tabAtPosition(int position);

// The tab picker's view-model: the pill options (maps with "title" and "count", the count
// absent for none) and the highlighted position, from the store's tasks, the panel's tab and
// its category filter; choose() stores a picked pill's tab and clears the expanded row and
// the selection. Counts follow the category filter, like the list below them.
class TabPillsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* panelState READ panelState WRITE setPanelState NOTIFY
                   panelStateChanged)
    Q_PROPERTY(QVariantList options READ options NOTIFY optionsChanged)
    Q_PROPERTY(int selection READ selection NOTIFY selectionChanged)

public:
    using QObject::QObject;

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* panelState() const { return state_; }
    void setPanelState(PanelState* state);
    [[nodiscard]] QVariantList options() const { return options_; }
    [[nodiscard]] int selection() const;

    Q_INVOKABLE void choose(int position);

signals:
    void storeChanged();
    void panelStateChanged();
    void optionsChanged();
    void selectionChanged();

private:
    void refresh();

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    QVariantList options_;
};

} // namespace moxiwell
