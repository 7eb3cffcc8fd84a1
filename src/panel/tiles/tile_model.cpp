/*
 * Turns the store's tasks and completions into display values for three tiles. Free functions
 * compute plain summaries from lists, a time and a calendar; TileModel keeps the latest ones and
 * its getters read from them. Category and task changes only queue a refresh(), while a
 * completions change runs it at once and leaves the queued one nothing to do. refresh() rebuilds
 * the summaries and then emits changed() once. A palette change emits changed() without
 * recomputing, because colours are resolved when they are read.
 */
#include "panel/tiles/tile_model.h"

#include "app/controls/rebind.h"
#include "app/theme/formatters.h"
#include "app/theme/palette.h"

namespace moxiwell {

double TodaySummary::progress() const
{
    // Without the zero check an empty day would divide 0 by 0 and give NaN. With 1 done and 3
    // remaining the result is 0.25.
    return total() == 0 ? 0.0 : double(done) / double(total());
}

QString TodaySummary::caption() const
{
    return remaining > 0 ? QStringLiteral("залишилось") : QStringLiteral("все зроблено");
}

QString TodaySummary::ringLabel() const
{
    return QStringLiteral("%1/%2").arg(done).arg(total());
}

TodaySummary todaySummary(const Lists& lists)
{
    return {.remaining = lists.tasksFor(Tab::Today).size(), .done = lists.doneToday().size()};
}

NextSummary nextSummary(const std::optional<TaskItem>& task, const std::optional<Project>& project,
                        qint64 nowMs, const Calendar& calendar)
{
    // A task without a due time gives the same empty summary as no task, so whenever hasTask is
    // true, time and countdown come from a real due time.
    if (!task || !task->dueAt)
        return {};
    return {.hasTask = true,
            .time = formatDate(DateFormat::Time, *task->dueAt, calendar),
            .countdown = countdownText(*task->dueAt, nowMs),
            .title = task->title,
            .color = project ? std::optional(project->color) : std::nullopt};
}

std::optional<QString> ForestSummary::streakText() const
{
    if (streak <= 0)
        return std::nullopt;
    return QString::number(streak) + QStringLiteral(" дн. поспіль");
}

QString treeNoun(int count)
{
    // 21 and 101 take the first form, 23 the second. 11 fails the first test and 12 to 14 fail the
    // second, so they fall through to the last form, as do 5 and 20.
    const int mod10 = count % 10;
    const int mod100 = count % 100;
    if (mod10 == 1 && mod100 != 11)
        return QStringLiteral("дерево");
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
        return QStringLiteral("дерева");
    return QStringLiteral("дерев");
}

QString ForestSummary::weekText() const
{
    return QString::number(week) + QLatin1Char(' ') + treeNoun(week)
        + QStringLiteral(" цього тижня");
}

ForestSummary forestSummary(const QList<qint64>& completions, qint64 nowMs,
                            const Calendar& calendar)
{
    ForestSummary f;
    f.grid = Lists::heat(completions, ForestSummary::weeks, nowMs, calendar);
    f.streak = Lists::streak(completions, nowMs, calendar);
    // last() needs a non-empty list. The last week is the current one; its days after today hold
    // no value and add 0.
    if (!f.grid.isEmpty()) {
        for (const std::optional<int>& day : f.grid.last())
            f.week += day.value_or(0);
    }
    return f;
}

QColor forestCellColor(std::optional<int> level, const Palette& palette)
{
    if (!level)
        return palette.background();
    if (*level <= 0)
        return palette.raised();
    // The factors multiply the alpha the palette colour already has: an alpha of 0.8 becomes 0.28
    // at level 1.
    QColor c = palette.success();
    if (*level == 1)
        c.setAlphaF(float(c.alphaF() * 0.35));
    else if (*level == 2)
        c.setAlphaF(float(c.alphaF() * 0.6));
    return c;
}

TileModel::TileModel(QObject* parent) : QObject(parent)
{
    connect(Palette::instance(), &Palette::lightChanged, this, &TileModel::changed);
}

void TileModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_) {
        // A reload announces categories, tasks and completions in turn, completions last.
        // One refresh per change: categories and tasks mark the tiles stale, and the
        // completions signal (or, should it not come, the event loop) refreshes them.
        const auto stale = [this] {
            if (pending_)
                return;
            pending_ = true;
            // Queued, so it runs after the signals of the current change. pending_ is tested again
            // because refresh() may have run meanwhile, and with this as context the call is
            // dropped if the model is destroyed first.
            QMetaObject::invokeMethod(
                this, [this] { if (pending_) refresh(); }, Qt::QueuedConnection);
        };
        connect(store_, &Store::projectsChanged, this, stale);
        connect(store_, &Store::tasksChanged, this, stale);
        connect(store_, &Store::completionsChanged, this, &TileModel::refresh);
    }
    emit storeChanged();
    // Also needed for a null store, where it empties the tiles.
    refresh();
}

void TileModel::refresh()
{
    pending_ = false;
    if (!store_) {
        today_ = {};
        next_ = {};
        forest_ = {};
    } else {
        // One reading of the clock serves all three summaries, so midnight passing during the work
        // cannot put them on different days.
        const qint64 now = store_->now();
        const Calendar& calendar = store_->calendar();
        const Lists lists(store_->tasks(), now, calendar);
        today_ = todaySummary(lists);
        const std::optional<TaskItem> next = lists.next();
        next_ = nextSummary(next, next ? store_->project(next->projectId) : std::nullopt, now,
                             calendar);
        forest_ = forestSummary(store_->completions(), now, calendar);
    }
    emit changed();
}

QColor TileModel::nextColor() const
{
    return next_.color ? Palette::hex(*next_.color) : Palette::instance()->accent();
}

QList<int> TileModel::forestLevels() const
{
    QList<int> out;
    // With seven days to a week, day d of week w lands at index w * 7 + d. forestColors() walks
    // the grid in the same order, so an index means the same day in both lists.
    for (const HeatWeek& week : forest_.grid) {
        for (const std::optional<int>& day : week)
            out.append(day.value_or(-1));
    }
    return out;
}

QVariantList TileModel::forestColors() const
{
    QVariantList out;
    const Palette& palette = *Palette::instance();
    for (const HeatWeek& week : forest_.grid) {
        for (const std::optional<int>& day : week)
            out.append(forestCellColor(day, palette));
    }
    return out;
}

} // namespace moxiwell
