#pragma once

#include "app/window/panel_state.h"
#include "model/calendar.h"
#include "model/records.h"
#include "model/store.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace moxiwell {

// The history sheet's view-model: the most recently completed tasks (at most 1000), read
// from the store by load() each time the sheet is shown, as one flat list of rows: per day
// of completion, newest first, a header row and then that day's tasks, latest completion
// first. The list does not follow the store while the sheet is open; restore() reopens a
// task and removes its row (and its day's header when it was the day's last task) as row
// removals, so the view can animate them.
class HistorySheetModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* panelState READ panelState WRITE setPanelState NOTIFY
                   panelStateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY itemsChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)

public:
    static constexpr qint64 limit = 1000;

    enum class Kind { Day, Task };
    Q_ENUM(Kind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,          // "day:" and the day's start, or the task's id
        TextRole,         // the day's header, or the task's title
        TimeRole,         // the completion time, "HH:mm"
        CategoryNameRole, // empty when the task has no category, or it no longer exists
        CategoryIconRole,
        CategoryColorRole,
    };
    Q_ENUM(Role)

    explicit HistorySheetModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* panelState() const { return state_; }
    void setPanelState(PanelState* state);

    // The tasks listed, most recent completion first.
    [[nodiscard]] const QList<TaskItem>& items() const { return items_; }
    [[nodiscard]] int count() const { return int(items_.size()); }
    [[nodiscard]] QString subtitle() const;

    // "3 задачі · кожна посадила дерево", or "поки порожньо" for none.
    [[nodiscard]] static QString subtitle(qsizetype count);
    // A day section's title: "Сьогодні", "Вчора", else the weekday, day and month.
    [[nodiscard]] static QString dayTitle(qint64 dayMs, qint64 nowMs, const Calendar& calendar);
    // The header: the title in capitals, " · " and the day's count.
    [[nodiscard]] static QString dayHeader(qint64 dayMs, qsizetype count, qint64 nowMs,
                                           const Calendar& calendar);

    // Replaces the list with the store's latest completed tasks.
    Q_INVOKABLE void load();
    // Reopens the task through the store, then drops it from the list.
    Q_INVOKABLE void restore(const QString& id);
    // Closes the sheet.
    Q_INVOKABLE void close();

    // The clock and calendar (tests pin them); by default the current time and calendar.
    std::function<qint64()> clock;
    Calendar calendar{};

signals:
    void storeChanged();
    void panelStateChanged();
    void itemsChanged();

private:
    struct Row {
        Kind kind = Kind::Day;
        qint64 day = 0;      // the day's start
        qsizetype count = 0; // a day's tasks
        TaskItem task{};     // a task row's task
        [[nodiscard]] QString key() const;
    };
    [[nodiscard]] qint64 now() const;
    [[nodiscard]] QList<Row> rowsOf(const QList<TaskItem>& items) const;

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    QList<TaskItem> items_{};
    QList<Row> rows_{};
};

} // namespace moxiwell
