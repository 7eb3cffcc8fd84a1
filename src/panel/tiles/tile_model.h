#pragma once

#include "model/lists.h"
#include "model/store.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

class Palette;

// What the today tile shows: tasks left today, tasks done today, and the ring's share.
struct TodaySummary {
    qsizetype remaining = 0;
    qsizetype done = 0;
    [[nodiscard]] qsizetype total() const { return remaining + done; }
    // done / total, 0 without any task.
    [[nodiscard]] double progress() const;
    // "залишилось", or "все зроблено" when nothing is left.
    [[nodiscard]] QString caption() const;
    [[nodiscard]] QString ringLabel() const; // "1/4"
};
[[nodiscard]] TodaySummary todaySummary(const Lists& lists);

// What the next tile shows: the next timed task's time, countdown, title and colour.
struct NextSummary {
    bool hasTask = false;   // false: "Вільно"
    QString time{};         // "14:30"
    QString countdown{};    // "через 1 год 5 хв"
    QString title{};
    std::optional<QString> color{}; // the category's colour text; absent: the accent
};
[[nodiscard]] NextSummary nextSummary(const std::optional<TaskItem>& task,
                                      const std::optional<Project>& project, qint64 nowMs,
                                      const Calendar& calendar);

// What the forest tile shows: the 14-week grid, the streak and this week's trees.
struct ForestSummary {
    static constexpr int weeks = 14;
    QList<HeatWeek> grid{};
    int streak = 0;
    int week = 0; // completions of the current week up to today
    // "3 дн. поспіль", absent when the streak is 0.
    [[nodiscard]] std::optional<QString> streakText() const;
    [[nodiscard]] QString weekText() const; // "5 дерев цього тижня"
};
[[nodiscard]] ForestSummary forestSummary(const QList<qint64>& completions, qint64 nowMs,
                                          const Calendar& calendar);
// The Ukrainian plural of "дерево" for a count: дерево, дерева, дерев.
[[nodiscard]] QString treeNoun(int count);
// The colour of one day's cell: absent (a day after today) the background, 0 raised, 1 and 2
// the success colour at 0.35 and 0.6, more the success colour itself.
[[nodiscard]] QColor forestCellColor(std::optional<int> level, const Palette& palette);

// The three tiles for QML, over the store's tasks and completions with no category filter,
// recomputed whenever the store publishes a change or refresh() is called (the column calls
// it on every opening of the panel, so the countdown and the grid follow the clock).
class TileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(int todayRemaining READ todayRemaining NOTIFY changed)
    Q_PROPERTY(QString todayCaption READ todayCaption NOTIFY changed)
    Q_PROPERTY(double todayProgress READ todayProgress NOTIFY changed)
    Q_PROPERTY(QString todayRing READ todayRing NOTIFY changed)
    Q_PROPERTY(bool nextHasTask READ nextHasTask NOTIFY changed)
    Q_PROPERTY(QString nextTime READ nextTime NOTIFY changed)
    Q_PROPERTY(QString nextCountdown READ nextCountdown NOTIFY changed)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed)
    Q_PROPERTY(QColor nextColor READ nextColor NOTIFY changed)
    // 14 × 7 levels, week by week (oldest first), -1 for a day after today.
    Q_PROPERTY(QList<int> forestLevels READ forestLevels NOTIFY changed)
    // The cells' colours in the same order, in the current appearance.
    Q_PROPERTY(QVariantList forestColors READ forestColors NOTIFY changed)
    Q_PROPERTY(QString forestTrailing READ forestTrailing NOTIFY changed)
    Q_PROPERTY(QString forestWeek READ forestWeek NOTIFY changed)

public:
    explicit TileModel(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);

    [[nodiscard]] int todayRemaining() const { return int(today_.remaining); }
    [[nodiscard]] QString todayCaption() const { return today_.caption(); }
    [[nodiscard]] double todayProgress() const { return today_.progress(); }
    [[nodiscard]] QString todayRing() const { return today_.ringLabel(); }
    [[nodiscard]] bool nextHasTask() const { return next_.hasTask; }
    [[nodiscard]] QString nextTime() const { return next_.time; }
    [[nodiscard]] QString nextCountdown() const { return next_.countdown; }
    [[nodiscard]] QString nextTitle() const { return next_.title; }
    [[nodiscard]] QColor nextColor() const;
    [[nodiscard]] QList<int> forestLevels() const;
    [[nodiscard]] QVariantList forestColors() const;
    [[nodiscard]] QString forestTrailing() const { return forest_.streakText().value_or(QString()); }
    [[nodiscard]] QString forestWeek() const { return forest_.weekText(); }

    // Recomputes at the store's current time.
    Q_INVOKABLE void refresh();

signals:
    void storeChanged();
    void changed();

private:
    QPointer<Store> store_;
    bool pending_ = false; // a refresh is queued
    TodaySummary today_{};
    NextSummary next_{};
    ForestSummary forest_{};
};

} // namespace moxiwell
