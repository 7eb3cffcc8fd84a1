#pragma once

#include "app/window/panel_state.h"
#include "model/lists.h"
#include "model/store.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// The decisions of the card's content: the tab pills with their counts, which pill is
// selected and what choosing one does, what the bottom bar shows, and the date of the top
// strip. Recomputed from the store and the panel state whenever either changes, at the
// store's time and in its calendar.
class PanelContentModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)
    // [{title, count}], count is -1 when the pill shows none.
    Q_PROPERTY(QVariantList tabOptions READ tabOptions NOTIFY changed)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY changed)
    Q_PROPERTY(BottomBar bottomBar READ bottomBar NOTIFY changed)
    Q_PROPERTY(bool calendarShown READ calendarShown NOTIFY changed)
    Q_PROPERTY(QString dayText READ dayText NOTIFY changed)

public:
    enum class BottomBar { None, Selection, UndoToast };
    Q_ENUM(BottomBar)

    struct TabOption {
        QString title{};
        std::optional<qsizetype> count{};
        friend bool operator==(const TabOption&, const TabOption&) = default;
    };

    explicit PanelContentModel(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);

    // The tabs offered as pills, in order.
    static const QList<Tab>& pillTabs();
    [[nodiscard]] static QString tabTitle(Tab tab);
    // One option per pill; the counts follow the panel's category filter.
    [[nodiscard]] static QList<TabOption> tabOptions(const Lists& lists);
    // The selected pill for a tab: 0 for a tab without a pill.
    [[nodiscard]] static int tabIndex(Tab tab);
    [[nodiscard]] static BottomBar bottomBar(const PanelState& state);

    [[nodiscard]] QVariantList tabOptions() const;
    [[nodiscard]] int tabIndex() const;
    [[nodiscard]] BottomBar bottomBar() const;
    [[nodiscard]] bool calendarShown() const;
    [[nodiscard]] QString dayText() const;

    // Choosing a pill: its tab, no expanded row, no selection (also for the same pill).
    Q_INVOKABLE void chooseTab(int index);

signals:
    void storeChanged();
    void stateChanged();
    void changed();

private:
    QPointer<Store> store_;
    QPointer<PanelState> state_;
};

} // namespace moxiwell
