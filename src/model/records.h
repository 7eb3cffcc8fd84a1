#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace moxiwell {

class Calendar;

// How urgent a task is. The raw value is what the database stores.
enum class Priority : int { Low = 1, Normal = 2, High = 3 };

inline constexpr std::array<Priority, 3> allPriorities{Priority::Low, Priority::Normal,
                                                       Priority::High};
[[nodiscard]] std::optional<Priority> priorityFromRaw(qint64 raw);
[[nodiscard]] constexpr int rawValue(Priority p) { return static_cast<int>(p); }

// The lists the panel can show.
enum class Tab : int { All = 0, Today = 1, Upcoming = 2, Ideas = 3, Calendar = 4 };

inline constexpr std::array<Tab, 5> allTabs{Tab::All, Tab::Today, Tab::Upcoming, Tab::Ideas,
                                            Tab::Calendar};
[[nodiscard]] std::optional<Tab> tabFromRaw(qint64 raw);
[[nodiscard]] constexpr int rawValue(Tab t) { return static_cast<int>(t); }

struct Subtask {
    QString id{};
    QString title{};
    bool done = false;

    friend bool operator==(const Subtask&, const Subtask&) = default;
};

// A task. Instants are milliseconds since 1970 UTC; a due without a time of day is the
// last millisecond of its local day (see hasTime).
struct TaskItem {
    QString id{};
    QString title{};
    QString notes{};
    Priority priority = Priority::Normal;
    std::optional<QString> projectId{};
    qint64 createdAt = 0;
    std::optional<qint64> completedAt{}; // open while absent
    std::optional<qint64> dueAt{};
    std::optional<qint64> remindBefore{}; // minutes before dueAt
    QList<Subtask> subtasks{};

    [[nodiscard]] bool isOpen() const { return !completedAt.has_value(); }

    friend bool operator==(const TaskItem&, const TaskItem&) = default;
};

// A category, to the user.
struct Project {
    QString id{};
    QString name{};
    QString color{}; // "#RRGGBB"
    QString icon{};  // a symbol name, or "emoji:" followed by the emoji

    friend bool operator==(const Project&, const Project&) = default;
};

// A named group of tasks; ids may name tasks that are gone or that another group lists too.
struct TaskGroup {
    QString id{};
    QString name{};
    QList<QString> taskIds{};

    friend bool operator==(const TaskGroup&, const TaskGroup&) = default;
};

// One row of a task list: a task, or a group with its members visible in that list.
struct Block {
    enum class Kind { Task, Group };

    Kind kind = Kind::Task;
    TaskItem task;           // Kind::Task
    TaskGroup group;         // Kind::Group
    QList<TaskItem> members{}; // Kind::Group, in list order

    [[nodiscard]] static Block ofTask(TaskItem t);
    [[nodiscard]] static Block ofGroup(TaskGroup g, QList<TaskItem> members);

    // The row identity: the task's id, or "g:" + group id + ":" + first visible member id.
    [[nodiscard]] QString id() const;
};

// Milliseconds from seconds since 1970, rounded half away from zero.
[[nodiscard]] qint64 msFromSeconds(double seconds);
[[nodiscard]] double secondsFromMs(qint64 ms);
// The current time in milliseconds.
[[nodiscard]] qint64 nowMs();

// A new id: the time in lowercase base 36, then the first six base-36 digits of a random
// 32-bit number from the system's secure source.
[[nodiscard]] QString makeId();
[[nodiscard]] QString makeId(qint64 ms, quint32 random);
// Lowercase base 36 without sign or leading zeros.
[[nodiscard]] QString base36(quint64 value);

// True when the due carries a time of day; false for a date-only due (23:59:59.999 local).
[[nodiscard]] bool hasTime(qint64 dueMs, const Calendar& calendar);
// The due moved onto the day holding dayMs, keeping its hour and minute when it has a time;
// a missing or date-only due gives the day's date-only value.
[[nodiscard]] qint64 moveDue(std::optional<qint64> due, qint64 dayMs, const Calendar& calendar);
// The date-only due of the day holding dayMs.
[[nodiscard]] qint64 dateOnlyDue(qint64 dayMs, const Calendar& calendar);

// The task with the first subtask of that id flipped; absent when the task has none.
[[nodiscard]] std::optional<TaskItem> withSubtaskToggled(const TaskItem& task,
                                                         const QString& subtaskId);

} // namespace moxiwell
