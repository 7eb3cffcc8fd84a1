/*
 * Turns the tasks of the anchor's week into positioned blocks for a QML view and keeps a marker on
 * the current minute. Changes to the tasks, projects, anchor or project filter go to rebuild,
 * which places the tasks and patches blocks_ row by row; rowOf_ maps task ids to rows and has to
 * match blocks_ whenever rebuild starts. Changes of size go to measuresChanged, which leaves the
 * blocks alone because rectOf works out pixels when data asks for them. A timer drives refreshNow,
 * which counts days from the weekStart_ that rebuild stored.
 */
#include "calendar/views/week_grid_model.h"

#include "app/controls/rebind.h"
#include "app/theme/color.h"
#include "app/theme/formatters.h"
#include "calendar/views/calendar_rules.h"
#include "model/lists.h"

#include <QVariantMap>

namespace moxiwell {

namespace {

std::optional<QColor> categoryColor(const Store& store, const std::optional<QString>& projectId)
{
    if (const std::optional<Project> p = store.project(projectId))
        return colorFromHex(p->color);
    return std::nullopt;
}

} // namespace

WeekGridModel::WeekGridModel(QObject* parent) : QAbstractListModel(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        refreshNow();
        scheduleTick();
    });
}

void WeekGridModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_) {
        connect(store_, &Store::tasksChanged, this, &WeekGridModel::rebuild);
        connect(store_, &Store::projectsChanged, this, &WeekGridModel::rebuild);
    }
    emit storeChanged();
    rebuild();
}

void WeekGridModel::setState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_) {
        connect(state_, &PanelState::calendarAnchorChanged, this, &WeekGridModel::rebuild);
        connect(state_, &PanelState::projectFilterChanged, this, &WeekGridModel::rebuild);
        connect(state_, &PanelState::geometryChanged, this, &WeekGridModel::measuresChanged);
    }
    emit stateChanged();
    measuresChanged();
    rebuild();
}

void WeekGridModel::setWidth(double width)
{
    if (qFuzzyCompare(width_, width))
        return;
    width_ = width;
    measuresChanged();
}

void WeekGridModel::setGutter(double gutter)
{
    if (qFuzzyCompare(gutter_, gutter))
        return;
    gutter_ = gutter;
    measuresChanged();
}

void WeekGridModel::measuresChanged()
{
    // The width, the gutter or the hour height moved every block and the now marker.
    emit geometryChanged();
    emit nowChanged();
    // An empty model has no last row to name, hence the test. The roles are limited to the four
    // that rectOf feeds, so a view need not read titles or colors again.
    if (!blocks_.isEmpty())
        emit dataChanged(index(0), index(int(blocks_.size()) - 1),
                         {XRole, YRole, WidthRole, HeightRole});
}

void WeekGridModel::setActive(bool active)
{
    // The timer itself is the active flag, so there is no separate bool to keep in step. Switching
    // on reads the clock first, since the marker may have stood still while the timer was off.
    if (active == timer_.isActive())
        return;
    if (active) {
        refreshNow();
        scheduleTick();
    } else {
        timer_.stop();
    }
    emit activeChanged();
}

void WeekGridModel::scheduleTick()
{
    // Wakes just after the next minute starts; a late wake (a sleeping machine) reads the
    // clock afresh.
    const qint64 now = store_ ? store_->now() : nowMs();
    // The double remainder keeps the result within 1 to 60,000 even for a negative clock. At
    // 125,000 ms the remainder is 5,000 and 55,000 are left, so the timer is set to 55,050; the
    // extra 50 ms keep it from waking just before the minute turns and reading the old one.
    const qint64 left = 60'000 - ((now % 60'000) + 60'000) % 60'000;
    timer_.start(int(left) + 50);
}

double WeekGridModel::columnWidth() const
{
    // Before a width arrives, width_ is 0 and the gutter would make the result negative, hence the
    // floor. A width of 740 with a gutter of 40 gives columns of 100.
    return std::max(0.0, (width_ - gutter_) / 7);
}

double WeekGridModel::hourHeight() const
{
    return CalendarRules::hourHeight(state_ && state_->geometry().wide);
}

double WeekGridModel::blockHeight() const
{
    return CalendarRules::blockHeight(state_ && state_->geometry().wide);
}

void WeekGridModel::updateDays()
{
    QVariantList out;
    const Calendar& cal = store_->calendar();
    for (int i = 0; i < 7; ++i) {
        // Dates come from the calendar and not from adding 24 hours, because a day on which the
        // clocks change is shorter or longer.
        const qint64 d = cal.startOfDayAfter(weekStart_, i);
        out.append(QVariantMap{{QStringLiteral("label"), weekdayShortNames().at(i)},
                               {QStringLiteral("number"), cal.fields(d).day},
                               {QStringLiteral("today"), d == today_},
                               {QStringLiteral("date"), d}});
    }
    days_ = std::move(out);
    emit daysChanged();
}

double WeekGridModel::nowX() const
{
    return gutter_ + nowDay_ * columnWidth() - 2;
}

double WeekGridModel::nowY() const
{
    return nowMinute_ / 60.0 * hourHeight() - 4;
}

QRectF WeekGridModel::rectOf(const Block& b) const
{
    // With columns of 100, a gutter of 40 and two lanes, laneW is 48; lane 1 on day 2 starts at 40
    // + 2 + 200 + 48 = 290 and is 46 wide, which leaves a gap of 2 between lanes. At an hour
    // height of 40, minute 90 lands at 61.
    const double laneW = (columnWidth() - 4) / b.lanes;
    return {gutter_ + 2 + columnWidth() * b.day + laneW * b.lane,
            b.minute / 60.0 * hourHeight() + 1, laneW - 2, blockHeight()};
}

int WeekGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(blocks_.size());
}

QVariant WeekGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= blocks_.size())
        return {};
    const Block& b = blocks_.at(index.row());
    switch (role) {
    case TaskIdRole: return b.id;
    case TitleRole: return b.title;
    case TimeTextRole: return b.timeText;
    case DoneRole: return b.done;
    case HasColorRole: return b.color.has_value();
    case ColorRole: return b.color.value_or(QColor());
    case XRole: return rectOf(b).x();
    case YRole: return rectOf(b).y();
    case WidthRole: return rectOf(b).width();
    case HeightRole: return rectOf(b).height();
    default: return {};
    }
}

QHash<int, QByteArray> WeekGridModel::roleNames() const
{
    return {{TaskIdRole, "taskId"}, {TitleRole, "title"},   {TimeTextRole, "timeText"},
            {DoneRole, "done"},     {HasColorRole, "hasColor"}, {ColorRole, "tint"},
            {XRole, "blockX"},      {YRole, "blockY"},      {WidthRole, "blockWidth"},
            {HeightRole, "blockHeight"}};
}

void WeekGridModel::refreshNow()
{
    if (!store_)
        return;
    const Calendar& cal = store_->calendar();
    const qint64 now = store_->now();
    const qint64 today = cal.startOfDay(now);
    const qint64 n = cal.daysBetween(weekStart_, today);
    const DateFields f = cal.fields(now);
    // Counts from the first day of the shown week: three days later gives 3 and shows the marker,
    // while 7 or -1 lies in another week and becomes -1, which hides it.
    const int day = n >= 0 && n <= 6 ? int(n) : -1;
    const int minute = f.hour * 60 + f.minute;
    // today_ is stored before updateDays, which compares the dates with it. This moves the
    // header's mark on at midnight while the timer runs.
    if (today != today_) {
        today_ = today;
        updateDays();
    }
    if (day != nowDay_ || minute != nowMinute_) {
        nowDay_ = day;
        nowMinute_ = minute;
        emit nowChanged();
    }
}

void WeekGridModel::rebuild()
{
    // Without a store or a state there is nothing to place, so the rows go; weekStart_, the
    // headers and the marker keep their last values.
    if (!store_ || !state_) {
        if (!blocks_.isEmpty()) {
            beginResetModel();
            blocks_.clear();
            rowOf_.clear();
            endResetModel();
        }
        return;
    }
    const Calendar& cal = store_->calendar();
    const qint64 weekStart = CalendarLayout::startOfWeek(state_->calendarAnchor(), cal);
    const bool weekMoved = weekStart != weekStart_;
    weekStart_ = weekStart;

    const QList<TaskItem> tasks = Lists::filtered(store_->tasks(), state_->projectFilter());
    QList<Block> next;
    QHash<QString, qsizetype> nextAt;
    // A block whose due did not move keeps its time text; categories are looked up once.
    QHash<QString, std::optional<QColor>> colors;
    for (const CalendarLayout::Placed& p : CalendarLayout::place(tasks, weekStart, cal)) {
        // Unchecked, so place must hand back only tasks that have a due.
        const qint64 due = *p.task.dueAt;
        const int oldRow = rowOf_.value(p.task.id, -1);
        QString timeText = oldRow >= 0 && blocks_.at(oldRow).due == due
                               ? blocks_.at(oldRow).timeText
                               : hasTime(due, cal) ? formatDate(DateFormat::Time, due, cal)
                                                   : QStringLiteral("без часу");
        const QString projectKey = p.task.projectId.value_or(QString());
        auto color = colors.constFind(projectKey);
        // A missing color is stored too, so tasks without one do not repeat the lookup.
        if (color == colors.constEnd())
            color = colors.insert(projectKey, categoryColor(*store_, p.task.projectId));
        nextAt.insert(p.task.id, next.size());
        next.append(Block{.id = p.task.id,
                          .title = p.task.title,
                          .timeText = std::move(timeText),
                          .done = p.task.completedAt.has_value(),
                          .color = *color,
                          .due = due,
                          .day = p.day,
                          .minute = p.minute,
                          .lane = p.lane,
                          .lanes = p.lanes});
    }

    // Rows whose task left the week go (from the bottom up, so indexes stay valid), rows
    // still there are updated in place, new ones are appended.
    for (int row = int(blocks_.size()) - 1; row >= 0; --row) {
        if (nextAt.contains(blocks_.at(row).id))
            continue;
        beginRemoveRows({}, row, row);
        blocks_.removeAt(row);
        endRemoveRows();
    }
    // Removals shifted the rows below them, so the map is built again. Each row left has an entry
    // in nextAt, which makes the lookup without a default valid.
    rowOf_.clear();
    for (int row = 0; row < blocks_.size(); ++row) {
        Block& old = blocks_[row];
        rowOf_.insert(old.id, row);
        const Block& fresh = next.at(nextAt.value(old.id));
        // Lanes take part in the comparison, so a block whose neighbour came or went is updated
        // even though its own task did not change.
        if (old == fresh)
            continue;
        old = fresh;
        emit dataChanged(index(row), index(row));
    }
    QList<Block> added;
    for (const Block& b : next) {
        // rowOf_ holds just the surviving rows now, so an id it lacks is new. New rows go to the
        // end whatever their time, since the position comes from rectOf and not from the row.
        if (!rowOf_.contains(b.id))
            added.append(b);
    }
    if (!added.isEmpty()) {
        const int first = int(blocks_.size());
        beginInsertRows({}, first, first + int(added.size()) - 1);
        for (const Block& b : added) {
            rowOf_.insert(b.id, int(blocks_.size()));
            blocks_.append(b);
        }
        endInsertRows();
    }
    if (weekMoved)
        updateDays();
    // Runs after weekStart_ has its new value, as the marker's day is counted from it.
    refreshNow();
}

void WeekGridModel::openDay(int day)
{
    if (!state_ || !store_ || day < 0 || day > 6)
        return;
    state_->setCalendarDay(store_->calendar().startOfDayAfter(weekStart_, day));
}

void WeekGridModel::openTask(const QString& id)
{
    if (state_)
        state_->setCalendarEditing(id);
}

QString WeekGridModel::createTask(int day, double y)
{
    if (!state_ || !store_ || day < 0 || day > 6)
        return {};
    const int k = CalendarRules::halfHourAt(y, hourHeight());
    // The filter's category goes into the task so that the new block passes the filter and shows
    // up in the grid.
    Capture capture{.title = QStringLiteral("Нова задача"),
                    .dueAt = CalendarRules::halfHourStart(weekStart_, day, k, store_->calendar()),
                    .remindBefore = 0,
                    .projectId = state_->projectFilter(),
                    .priority = rawValue(Priority::Normal)};
    const std::optional<QString> id = store_->addTask(capture);
    if (!id)
        return {};
    state_->setCalendarEditing(*id);
    return *id;
}

} // namespace moxiwell
