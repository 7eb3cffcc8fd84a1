#pragma once

#include "app/window/panel_state.h"
#include "calendar/layout/calendar_layout.h"
#include "calendar/views/calendar_rules.h"
#include "model/store.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// The week grid: one row per task block of the anchor's week, keyed by task id (a store
// change updates, inserts or removes only the blocks it touched), the blocks' geometry in the
// grid body's coordinates for the width given, the seven day headers, the now marker (moved
// each minute while the grid is shown) and the three gestures.
class WeekGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)
    // The grid's width (the time axis included) and the time axis's width.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY geometryChanged)
    Q_PROPERTY(double gutter READ gutter WRITE setGutter NOTIFY geometryChanged)
    // Whether the now marker follows the clock (the view sets it while it is shown).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY geometryChanged)
    Q_PROPERTY(double hourHeight READ hourHeight NOTIFY geometryChanged)
    Q_PROPERTY(double gridHeight READ gridHeight NOTIFY geometryChanged)
    // What every block shows at the current block height (CalendarRules::blockText): the
    // title's lines and whether the time follows the title on its line; the line heights
    // the two texts are drawn at.
    Q_PROPERTY(int titleLines READ titleLines NOTIFY geometryChanged)
    Q_PROPERTY(bool timeInline READ timeInline NOTIFY geometryChanged)
    Q_PROPERTY(double titleLineHeight READ titleLineHeight CONSTANT)
    Q_PROPERTY(double timeLineHeight READ timeLineHeight CONSTANT)
    // [{label, number, today, date}] for Monday … Sunday.
    Q_PROPERTY(QVariantList days READ days NOTIFY daysChanged)
    Q_PROPERTY(bool nowShown READ nowShown NOTIFY nowChanged)
    Q_PROPERTY(double nowX READ nowX NOTIFY nowChanged)
    Q_PROPERTY(double nowY READ nowY NOTIFY nowChanged)

public:
    enum Role {
        TaskIdRole = Qt::UserRole + 1,
        TitleRole,
        TimeTextRole,
        DoneRole,
        HasColorRole,
        ColorRole,
        XRole,
        YRole,
        WidthRole,
        HeightRole,
    };

    // What a block shows, with its place in lanes; its geometry follows from these and the
    // grid's measurements.
    struct Block {
        QString id;
        QString title;
        QString timeText;
        bool done = false;
        std::optional<QColor> color;
        qint64 due = 0;
        int day = 0;
        int minute = 0;
        int lane = 0;
        int lanes = 1;
        friend bool operator==(const Block&, const Block&) = default;
    };

    explicit WeekGridModel(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);
    [[nodiscard]] double width() const { return width_; }
    void setWidth(double width);
    [[nodiscard]] double gutter() const { return gutter_; }
    void setGutter(double gutter);
    [[nodiscard]] bool active() const { return timer_.isActive(); }
    void setActive(bool active);

    [[nodiscard]] double columnWidth() const;
    [[nodiscard]] double hourHeight() const;
    [[nodiscard]] double blockHeight() const;
    [[nodiscard]] double gridHeight() const { return 24 * hourHeight(); }
    [[nodiscard]] int titleLines() const { return CalendarRules::blockText(blockHeight()).titleLines; }
    [[nodiscard]] bool timeInline() const { return CalendarRules::blockText(blockHeight()).timeInline; }
    [[nodiscard]] double titleLineHeight() const { return CalendarRules::blockTitleLineHeight; }
    [[nodiscard]] double timeLineHeight() const { return CalendarRules::blockTimeLineHeight; }
    [[nodiscard]] QVariantList days() const { return days_; }
    [[nodiscard]] bool nowShown() const { return nowDay_ >= 0; }
    [[nodiscard]] double nowX() const;
    [[nodiscard]] double nowY() const;
    [[nodiscard]] qint64 weekStart() const { return weekStart_; }
    [[nodiscard]] const QList<Block>& blocks() const { return blocks_; }
    // A block's rectangle in the grid body.
    [[nodiscard]] QRectF rectOf(const Block& block) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // A tap on day header i opens the day sheet for that date.
    Q_INVOKABLE void openDay(int day);
    // A tap on a block opens the task in the tab's editor.
    Q_INVOKABLE void openTask(const QString& id);
    // A double click at y in column `day`: "Нова задача" at that half hour's wall time, in
    // the filtered category, reminded at its due, opened in the editor. Returns its id, or ""
    // when the store added nothing.
    Q_INVOKABLE QString createTask(int day, double y);

    // Reads the clock again for the now marker (the timer calls it each minute).
    void refreshNow();
    // Places the week's tasks again and applies the difference to the rows.
    void rebuild();

signals:
    void storeChanged();
    void stateChanged();
    void activeChanged();
    void geometryChanged();
    void daysChanged();
    void nowChanged();

private:
    void scheduleTick();
    void measuresChanged();
    // The seven day headers again, for a new week or a new today.
    void updateDays();

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    double width_ = 0;
    double gutter_ = 40;
    qint64 weekStart_ = 0;
    qint64 today_ = 0;
    int nowDay_ = -1;
    int nowMinute_ = 0;
    QVariantList days_;
    QList<Block> blocks_;
    QHash<QString, int> rowOf_;
    QTimer timer_;
};

} // namespace moxiwell
