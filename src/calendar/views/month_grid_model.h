#pragma once

#include "app/window/panel_state.h"
#include "model/store.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// The month grid: 42 cells (six weeks from the Monday on or before the anchor month's first
// day), each with its day number, whether it lies in the anchor month and in today, the
// titles that fit the cell (open tasks first, then by due) and the count of the rest. The
// height offered to the grid decides the cells' height and how many titles fit.
class MonthGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)
    // The height offered to the grid of cells (the weekday row excluded).
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY heightChanged)
    // The column heads, Monday first.
    Q_PROPERTY(QStringList weekdays READ weekdays CONSTANT)
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY heightChanged)
    Q_PROPERTY(int titlesPerCell READ titlesPerCell NOTIFY heightChanged)

public:
    enum Role {
        DateRole = Qt::UserRole + 1,
        NumberRole,
        InMonthRole,
        TodayRole,
        TitlesRole, // [{taskId, title, done, hasColor, tint}]
        OverflowRole, // tasks not shown; 0 shows no count
    };

    struct Title {
        QString id;
        QString title;
        bool done = false;
        std::optional<QColor> color;
        friend bool operator==(const Title&, const Title&) = default;
    };
    struct Cell {
        qint64 date = 0;
        int number = 0;
        bool inMonth = false;
        bool today = false;
        QList<Title> titles;
        int overflow = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    explicit MonthGridModel(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);
    [[nodiscard]] double height() const { return height_; }
    [[nodiscard]] static QStringList weekdays();
    void setHeight(double height);
    [[nodiscard]] double cellHeight() const;
    [[nodiscard]] int titlesPerCell() const;
    [[nodiscard]] const QList<Cell>& cells() const { return cells_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // A tap on cell i opens the day sheet for its date; a tap on a title opens the editor.
    Q_INVOKABLE void openDay(int cell);
    Q_INVOKABLE void openTask(const QString& id);

    void rebuild();

signals:
    void storeChanged();
    void stateChanged();
    void heightChanged();

private:
    QPointer<Store> store_;
    QPointer<PanelState> state_;
    double height_ = 0;
    QList<Cell> cells_;
};

} // namespace moxiwell
