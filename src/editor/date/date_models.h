#pragma once
// View-models of the task form's date row (DateRowModel) and of the date dropdown
// (DatePopModel with its grid of days). The rules live in date_rules.h; these objects hold
// the view's state, give QML its values and report every change of the due.
//
// Dues and reminder offsets cross into QML as a number, or null when absent.

#include "editor/date/date_rules.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace moxiwell {

using NowFunction = std::function<qint64()>;

class DateRowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The draft's due and reminder offset (bound by the form).
    Q_PROPERTY(QVariant due READ due WRITE setDue NOTIFY stateChanged)
    Q_PROPERTY(QVariant remindBefore READ remindBefore WRITE setRemindBefore NOTIFY stateChanged)
    // True while the date dropdown is open.
    Q_PROPERTY(bool picking READ picking WRITE setPicking NOTIFY stateChanged)
    Q_PROPERTY(bool todayOn READ todayOn NOTIFY stateChanged)
    Q_PROPERTY(bool tomorrowOn READ tomorrowOn NOTIFY stateChanged)
    Q_PROPERTY(bool chipOn READ chipOn NOTIFY stateChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY stateChanged)
    Q_PROPERTY(bool noDateOn READ noDateOn NOTIFY stateChanged)
    Q_PROPERTY(bool reminderShown READ reminderShown NOTIFY stateChanged)
    Q_PROPERTY(QString reminderText READ reminderText NOTIFY stateChanged)
    Q_PROPERTY(QString reminderSymbol READ reminderSymbol NOTIFY stateChanged)
    Q_PROPERTY(QStringList reminderLabels READ reminderLabels CONSTANT)

public:
    explicit DateRowModel(QObject* parent = nullptr);
    // For tests: a pinned clock and calendar.
    void setClock(NowFunction now, Calendar calendar);

    [[nodiscard]] QVariant due() const;
    void setDue(const QVariant& v);
    [[nodiscard]] QVariant remindBefore() const;
    void setRemindBefore(const QVariant& v);
    [[nodiscard]] bool picking() const { return picking_; }
    void setPicking(bool v);

    [[nodiscard]] bool todayOn() const;
    [[nodiscard]] bool tomorrowOn() const;
    [[nodiscard]] bool chipOn() const;
    [[nodiscard]] QString chipText() const;
    [[nodiscard]] bool noDateOn() const { return !state_.due; }
    [[nodiscard]] bool reminderShown() const;
    [[nodiscard]] QString reminderText() const;
    [[nodiscard]] QString reminderSymbol() const;
    [[nodiscard]] static QStringList reminderLabels();

    // The row's actions; each reports the new due and offset through edited().
    Q_INVOKABLE void setDueDay(int offset);
    Q_INVOKABLE void applyDue(const QVariant& due);
    Q_INVOKABLE void clearDue();
    Q_INVOKABLE void setReminder(int index);

signals:
    void stateChanged();
    // The draft's new due and reminder offset (null when absent).
    void edited(const QVariant& due, const QVariant& remindBefore);

private:
    void commit(const DateRow::Change& change);

    DateRow::Change state_;
    bool picking_ = false;
    NowFunction now_;
    Calendar calendar_;
};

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

class DatePopModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The due it opens with (null for none); setting it starts editing anew.
    Q_PROPERTY(QVariant startDue READ due WRITE begin NOTIFY changed)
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
    // The value each time column scrolls to as it appears.
    Q_PROPERTY(int hourScrollTarget READ hourScrollTarget NOTIFY changed)
    Q_PROPERTY(int minuteScrollTarget READ minuteScrollTarget NOTIFY changed)

public:
    explicit DatePopModel(QObject* parent = nullptr);
    void setClock(NowFunction now, Calendar calendar);

    // Starts editing: the due (null for none) and the month holding it, or this month.
    Q_INVOKABLE void begin(const QVariant& due);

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

    [[nodiscard]] int hourScrollTarget() const;
    [[nodiscard]] int minuteScrollTarget() const;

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
    // Every change of the due, reported once (null when absent).
    void dueEdited(const QVariant& due);
    void closeRequested();

private:
    void refresh();
    void report();

    NowFunction now_;
    Calendar calendar_;
    DatePopState state_;
    DatePopDays days_;
};

} // namespace moxiwell
