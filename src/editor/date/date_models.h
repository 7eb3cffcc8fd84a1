#pragma once
// View-models of the task form's date row (DateRowModel) and of the date dropdown
// (DatePopModel with its grid of days). The rules live in date_rules.h.
//
// The due has one road: the row's model reads the due and the reminder offset from the draft
// it is given and writes every action of the row, and every change made in the dropdown,
// into that draft at once. The dropdown's state belongs to the row's model and starts afresh
// from the draft each time the dropdown opens. QML shows these values and forwards gestures.
//
// Dues and reminder offsets cross into QML as a number, or null when absent.

#include "editor/date/date_rules.h"
#include "editor/draft/task_draft.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace moxiwell {

using NowFunction = std::function<qint64()>;

// The 42 days of the dropdown's month grid.
class DatePopDays : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Days come from a DatePopModel")

public:
    enum Role { DayRole = Qt::UserRole + 1, LabelRole, SelectedRole, TodayRole, InMonthRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    struct Cell {
        qint64 day = 0;
        int number = 0;
        bool selected = false;
        bool today = false;
        bool inMonth = false;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    void setCells(const QList<Cell>& cells);
    [[nodiscard]] const QList<Cell>& cells() const { return cells_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<Cell> cells_;
};

// The dropdown's state: the due being edited, the month shown, the time columns.
class DatePopModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dropdown's state belongs to a DateRowModel")
    Q_PROPERTY(QVariant due READ due NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(bool noTimeOn READ noTimeOn NOTIFY changed)
    // -1 when there is no time of day.
    Q_PROPERTY(int selectedHour READ selectedHour NOTIFY changed)
    Q_PROPERTY(int selectedMinute READ selectedMinute NOTIFY changed)
    Q_PROPERTY(QList<int> hours READ hours CONSTANT)
    Q_PROPERTY(QList<int> minutes READ minutes NOTIFY changed)
    Q_PROPERTY(QStringList weekdayLabels READ weekdayLabels CONSTANT)
    Q_PROPERTY(moxiwell::DatePopDays* days READ days CONSTANT)
    // The value each time column scrolls to as it appears: taken when the dropdown opens, so
    // later picks do not scroll the columns.
    Q_PROPERTY(int hourScrollTarget READ hourScrollTarget NOTIFY changed)
    Q_PROPERTY(int minuteScrollTarget READ minuteScrollTarget NOTIFY changed)

public:
    explicit DatePopModel(QObject* parent = nullptr);
    void setClock(NowFunction now, Calendar calendar);

    // Starts editing: the due and the month holding it, or this month.
    void begin(Due due);

    [[nodiscard]] QVariant due() const;
    [[nodiscard]] QString title() const { return state_.title(); }
    [[nodiscard]] QString footerText() const { return state_.footerText(); }
    [[nodiscard]] bool noTimeOn() const { return !state_.selectedHour(); }
    [[nodiscard]] int selectedHour() const { return state_.selectedHour().value_or(-1); }
    [[nodiscard]] int selectedMinute() const { return state_.selectedMinute().value_or(-1); }
    [[nodiscard]] static QList<int> hours() { return DatePopState::hours(); }
    [[nodiscard]] QList<int> minutes() const { return state_.minutes(); }
    [[nodiscard]] static QStringList weekdayLabels();
    [[nodiscard]] DatePopDays* days() { return &days_; }
    [[nodiscard]] const DatePopState& state() const { return state_; }
    [[nodiscard]] int hourScrollTarget() const { return hourScroll_; }
    [[nodiscard]] int minuteScrollTarget() const { return minuteScroll_; }

    Q_INVOKABLE void shiftMonth(int step);
    Q_INVOKABLE void selectDay(double day);
    Q_INVOKABLE void pickHour(int hour);
    Q_INVOKABLE void pickMinute(int minute);
    Q_INVOKABLE void clearTime();
    // "Без дати": reports no due, then asks to close.
    Q_INVOKABLE void clearDate();
    // "Готово".
    Q_INVOKABLE void done();

signals:
    void changed();
    // The due was set by one of the actions (read it from `state()`), once per action.
    void edited();
    void closeRequested();

private:
    void refresh();
    void report();

    NowFunction now_;
    Calendar calendar_;
    DatePopState state_;
    int hourScroll_ = 0;
    int minuteScroll_ = 0;
    DatePopDays days_;
};

class DateRowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The draft the row edits: its due and reminder offset are shown, and every action of the
    // row and of the dropdown writes into it.
    Q_PROPERTY(moxiwell::TaskDraft* draft READ draft WRITE setDraft NOTIFY stateChanged)
    Q_PROPERTY(QVariant remindBefore READ remindBefore NOTIFY stateChanged)
    // True while the date dropdown is open.
    Q_PROPERTY(bool picking READ picking NOTIFY stateChanged)
    Q_PROPERTY(bool todayOn READ todayOn NOTIFY stateChanged)
    Q_PROPERTY(bool tomorrowOn READ tomorrowOn NOTIFY stateChanged)
    Q_PROPERTY(bool chipOn READ chipOn NOTIFY stateChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY stateChanged)
    Q_PROPERTY(bool noDateOn READ noDateOn NOTIFY stateChanged)
    Q_PROPERTY(bool reminderShown READ reminderShown NOTIFY stateChanged)
    Q_PROPERTY(QString reminderText READ reminderText NOTIFY stateChanged)
    Q_PROPERTY(QString reminderSymbol READ reminderSymbol NOTIFY stateChanged)
    Q_PROPERTY(QStringList reminderLabels READ reminderLabels CONSTANT)
    // The dropdown's state.
    Q_PROPERTY(moxiwell::DatePopModel* pop READ pop CONSTANT)

public:
    explicit DateRowModel(QObject* parent = nullptr);
    // For tests: a pinned clock and calendar (the dropdown's too).
    void setClock(NowFunction now, Calendar calendar);

    [[nodiscard]] TaskDraft* draft() const { return draft_; }
    void setDraft(TaskDraft* draft);
    // The draft's due and reminder offset (none without a draft).
    [[nodiscard]] DateRow::Change current() const;
    [[nodiscard]] QVariant remindBefore() const;
    [[nodiscard]] bool picking() const { return picking_; }

    [[nodiscard]] bool todayOn() const;
    [[nodiscard]] bool tomorrowOn() const;
    [[nodiscard]] bool chipOn() const;
    [[nodiscard]] QString chipText() const;
    [[nodiscard]] bool noDateOn() const { return !current().due; }
    [[nodiscard]] bool reminderShown() const;
    [[nodiscard]] QString reminderText() const;
    [[nodiscard]] QString reminderSymbol() const;
    [[nodiscard]] static QStringList reminderLabels();
    [[nodiscard]] DatePopModel* pop() { return &pop_; }

    // The row's actions.
    Q_INVOKABLE void setDueDay(int offset);
    Q_INVOKABLE void clearDue();
    Q_INVOKABLE void setReminder(int index);
    // The chip opens the dropdown: its state starts from the draft's due, once per opening.
    Q_INVOKABLE void openPop();
    // The dropdown closed, whatever the reason.
    Q_INVOKABLE void popClosed();

signals:
    void stateChanged();

private:
    // A due set in the dropdown.
    void applyDue(Due due);
    void commit(const DateRow::Change& change);

    QPointer<TaskDraft> draft_;
    bool picking_ = false;
    NowFunction now_;
    Calendar calendar_;
    DatePopModel pop_;
};

} // namespace moxiwell
