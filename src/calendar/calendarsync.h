#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "calendar/export/records.h"
#include "calendar/google/google_calendar.h"
#include "calendar/local/local_calendars.h"
#include "calendar/records/calendar_source.h"
#include "model/calendar.h"
#include "model/scheduler.h"

class QSettings;

namespace moxiwell {

class BrowserSignIn;
class Secrets;
class Store;

// The calendar link's controller: which calendars are imported, whether and where tasks are
// exported, the calendars on offer, and when import and export runs take place. It reaches
// the desktop's calendars through LocalCalendars and Google's through the one GoogleCalendar
// client. Main thread only.
//
// Triggers: a change of the local calendars (sources refreshed, then a sync; while export is
// off, the calendars the export left are cleared once back), a 300 s timer (the Google list
// refreshed, then a sync), the store's task list quiet for 2 s (an export queued), and the
// settings' changes. A sync imports, then queues an export. Exports, changes
// of the export calendar, the export switch-off and the Google disconnection run one after
// another in a serial chain; imports run one at a time outside it. A trigger that has just
// refreshed the sources starts its sync on them: the calendars are listed once.
//
// Every published property notifies on every assignment, also of an unchanged value.
class CalendarSync : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("CalendarSync is created by the application settings")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QStringList selected READ selectedList WRITE setSelectedList NOTIFY selectedChanged)
    Q_PROPERTY(bool exporting READ exporting WRITE setExporting NOTIFY exportingChanged)
    // "" while no export calendar is chosen.
    Q_PROPERTY(QString target READ targetText NOTIFY targetChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // One map per calendar: id, title, source, color, suggested, writable, default.
    Q_PROPERTY(QVariantList sources READ sourcesList NOTIFY sourcesChanged)
    // Milliseconds since 1970 when the last sync task ended whose import could read the
    // computer's calendars, or null.
    Q_PROPERTY(QVariant lastRun READ lastRunValue NOTIFY lastRunChanged)
    // "" unless the last Google connection failed.
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    // "" unless the last import run could not read the computer's calendars.
    Q_PROPERTY(QString importMessage READ importMessageText NOTIFY importMessageChanged)
    // "" unless the last export run into a calendar of the computer could not read or write
    // it, or the last run found no calendar to export into.
    Q_PROPERTY(QString exportMessage READ exportMessageText NOTIFY exportMessageChanged)
    Q_PROPERTY(GoogleCalendar* google READ googlePtr CONSTANT)

public:
    using Source = CalendarSource;
    using Clock = std::function<qint64()>; // ms since 1970
    // One operation of the serial chain.
    using Operation = std::function<QCoro::Task<>()>;

    // What the controller works with; what is given must outlive it.
    struct Services {
        QSettings* defaults = nullptr;   // the user defaults (required)
        LocalCalendars* local = nullptr; // null: the local calendar store under the defaults
        GoogleCalendar* google = nullptr; // null: the controller's own client
        Secrets* secrets = nullptr;      // the keychain of its own client; null: nothing kept
        Clock clock{};                   // default: the system clock
        Scheduler* scheduler = nullptr;  // null: the controller's own Qt timers
        Calendar calendar{};             // the user's time zone (the export window)
    };

    static constexpr int refreshIntervalMs = 300'000;
    static constexpr int exportDelayMs = 2000;
    static constexpr int importDays = 30;
    static constexpr int exportDays = 60;
    static inline const QString defaultEventTitle = QStringLiteral("Подія з календаря");
    static inline const QString connectFailedMessage =
        QStringLiteral("Не вдалося підключити Google. Спробуй ще раз.");
    // What a run that failed on the computer's calendars leaves in its message.
    static inline const QString localReadFailedMessage =
        QStringLiteral("не вдалося прочитати календарі на комп'ютері");
    static inline const QString localWriteFailedMessage =
        QStringLiteral("не вдалося записати задачі в календар на комп'ютері");
    // What a run with export on and no calendar to export into leaves in its message: none
    // is on offer, or the user is to pick one (the export calendar went with Google).
    static inline const QString noTargetMessage =
        QStringLiteral("немає календаря, куди записувати задачі");
    static inline const QString pickTargetMessage =
        QStringLiteral("обери календар, куди записувати задачі");

    // Reads "calendarImport", "calendarIds", "calendarExport", "calendarTarget",
    // "calendarTargetCleared", "calendarLeftTargets" and "googleCalendars" (an empty list when
    // that cannot be read as a whole) and the access status; no change behaviour runs.
    explicit CalendarSync(Services services, QObject* parent = nullptr);
    ~CalendarSync() override;

    // --- published state
    [[nodiscard]] bool enabled() const { return enabled_; }
    [[nodiscard]] const QSet<QString>& selected() const { return selected_; }
    [[nodiscard]] bool exporting() const { return exporting_; }
    [[nodiscard]] const std::optional<QString>& target() const { return target_; }
    [[nodiscard]] const QString& status() const { return status_; }
    [[nodiscard]] const QList<Source>& sources() const { return sources_; }
    [[nodiscard]] const std::optional<qint64>& lastRun() const { return lastRun_; }
    [[nodiscard]] const std::optional<QString>& message() const { return message_; }
    [[nodiscard]] const std::optional<QString>& importMessage() const { return importMessage_; }
    [[nodiscard]] const std::optional<QString>& exportMessage() const { return exportMessage_; }
    [[nodiscard]] GoogleCalendar& google() { return *google_; }
    [[nodiscard]] const QList<Source>& googleSources() const { return googleSources_; }
    [[nodiscard]] Store* store() const { return store_; }
    [[nodiscard]] bool importing() const { return importing_; }
    [[nodiscard]] bool exportQueued() const { return exportQueued_; }
    // The operations waiting in the chain or running there.
    [[nodiscard]] int chainLength() const { return int(chain_.size()) + (chainRunning_ ? 1 : 0); }

    // --- the settings' changes; each runs its change behaviour
    // Stores "calendarImport"; turned on: prepare() in a task of its own.
    void setEnabled(bool on);
    // Stores "calendarExport" and tells the store whether to note deletions for the export;
    // on: prepare(); off: through the chain, the events exported into the target are
    // removed (the target stays), then the deletion notes whose removal is done.
    void setExporting(bool on);
    // Assigns the selection, writes "calendarIds", then sync().
    void setSelected(QSet<QString> ids);
    // The export calendar the user picked: unless it is the current one, a chain operation
    // removes the exported events from the old one, stores the new one and exports.
    Q_INVOKABLE void setTarget(const QString& id);
    // Signs in to Google in its own task; a failure publishes `message`.
    Q_INVOKABLE void connectGoogle();
    // Puts the Google disconnection into the chain.
    Q_INVOKABLE void disconnectGoogle();

    // --- wiring
    // Links the controller to the store once at launch (nothing in the screenshot mode,
    // "--snapshot" among the arguments): the store notes deletions for the export while it
    // is on, the triggers, then the first run.
    void attach(Store& store, const QStringList& arguments);

    // --- operations
    // Puts an operation at the end of the serial chain. One that throws is logged, and the
    // next one runs.
    void enqueue(Operation operation);
    // Asks for access when it is not determined, refreshes the sources, chooses an export
    // calendar when the target is not valid, fills an empty selection, then syncs.
    QCoro::Task<> prepare();
    // Recomputes `status` and `sources`.
    void refreshSources();
    // True when the local calendars are fully accessible or Google is connected.
    [[nodiscard]] bool canSync() const;
    // Refreshes `googleSources` from Google (asking the keychain again while Google's state
    // is unknown); a failure changes nothing. True when the list changed: the sources were
    // then refreshed as its last step.
    QCoro::Task<bool> refreshGoogleCalendars();
    void saveGoogleSources();
    // The first writable default calendar, else the first writable one, else none.
    [[nodiscard]] std::optional<QString> defaultTarget() const;
    // Sets `target` and writes "calendarTarget" (removes it for none). A calendar chosen ends
    // the wait for the user's pick that Google's disconnection started.
    void saveTarget(std::optional<QString> id);
    // The disconnection itself: exported events removed from a Google target (cleared then),
    // Google ids dropped from the selection, the tokens forgotten, the Google list emptied.
    QCoro::Task<> disconnectGoogleNow();

    // --- the import run
    // Refreshes the sources and starts the sync task (import, then an export queued, then
    // lastRun unless the import could not read the computer's calendars) when import or
    // export is on, a store is attached and canSync() holds.
    void sync();
    // One import run; a run asked for during another sets one repeat. Each run publishes in
    // `importMessage` whether it could read the selected calendars of the computer (a run
    // that reads none of them has nothing that failed).
    QCoro::Task<> importEvents();

    // --- the export run
    // Puts at most one export run into the chain.
    void queueExport();
    // One export run; throws on a failed read or write (the tombstones then stay). A run into
    // a calendar of the computer publishes its failure in `exportMessage`; one that ends well,
    // or reaches a Google calendar, clears it. The tombstone of a task whose event the
    // calendar did not remove stays for the next run.
    //
    // A target that the calendars listed do not offer as writable is replaced by
    // defaultTarget(), possibly none; a calendar of the computer left so is remembered in
    // "calendarLeftTargets". With no target, the run chooses defaultTarget() as turning export on
    // does, unless the target went with Google's disconnection (the user picks then); with
    // none, it publishes noTargetMessage or pickTargetMessage and writes nothing. Each run
    // first clears the left calendars that are on offer again (clearLeftTargets()).
    QCoro::Task<> exportRun();
    // The exported events found in the calendar within the export window, or none when it
    // cannot be read now. Throws on a failed read. `tasks`: the tasks whose events the
    // computer's calendars name where they cannot read them (their other tasks' links are
    // not looked at).
    QCoro::Task<std::optional<QList<CalendarExport::OwnEvent>>> ownEvents(QString target,
                                                                          QSet<QString> tasks);
    // Writes a plan into the calendar; an empty plan touches nothing. Gives the removals the
    // calendar did not carry out (Google's failures throw).
    QCoro::Task<QStringList> apply(QString target, CalendarExport::Plan plan);
    // Removes every exported event of the window from the calendar. `tasks`: the tasks whose
    // events it names where it cannot read a file whole (ownEvents()). Gives the tasks whose
    // events it did not remove, or none when the calendar cannot be read now.
    QCoro::Task<std::optional<QSet<QString>>> clearExported(QString target,
                                                            QSet<QString> tasks = {});
    // clearExported() with failures ignored: for moving the export to another target and
    // disconnecting Google.
    QCoro::Task<> disableExport(QString target);
    // The switch-off's chain operation, for the target at that moment: its exported events
    // removed (failures ignored), the left calendars on offer cleared, then, unless export
    // is on again, the deletion notes taken out but those of tasks whose events stay in a
    // calendar (all stay when the target could not be read or a left calendar is not back).
    QCoro::Task<> exportOff(std::optional<QString> target);
    // Clears each calendar in "calendarLeftTargets" that is listed writable again and is not
    // the target, and forgets it once every removal was carried out; one that is the target
    // again is forgotten at once. Failures are logged, the calendar stays remembered.
    // `tasks` as for clearExported(). Gives the tasks whose events stay there.
    QCoro::Task<QSet<QString>> clearLeftTargets(QSet<QString> tasks);

    // --- for QML
    [[nodiscard]] QStringList selectedList() const;
    void setSelectedList(const QStringList& ids);
    [[nodiscard]] QString targetText() const { return target_.value_or(QString()); }
    [[nodiscard]] QVariantList sourcesList() const;
    [[nodiscard]] QVariant lastRunValue() const;
    [[nodiscard]] QString messageText() const { return message_.value_or(QString()); }
    [[nodiscard]] QString importMessageText() const { return importMessage_.value_or(QString()); }
    [[nodiscard]] QString exportMessageText() const { return exportMessage_.value_or(QString()); }
    [[nodiscard]] GoogleCalendar* googlePtr() const { return google_; }

signals:
    void enabledChanged();
    void selectedChanged();
    void exportingChanged();
    void targetChanged();
    void statusChanged();
    void sourcesChanged();
    void lastRunChanged();
    void messageChanged();
    void importMessageChanged();
    void exportMessageChanged();

private:
    // Whether Google's state is known (the keychain answered) and an account is connected.
    [[nodiscard]] bool googleKnown() const;
    [[nodiscard]] bool googleConnected() const;
    [[nodiscard]] qint64 now() const { return clock_(); }
    // True when the target may be checked against `sources` and is not a writable one there.
    [[nodiscard]] bool targetInvalid(bool googleListed) const;
    // Whether the last listing of the computer's calendars worked.
    [[nodiscard]] bool localKnown() const;
    // Replaces the target by defaultTarget(), remembering a calendar of the computer it
    // leaves in "calendarLeftTargets".
    void replaceTarget();
    // The target cleared with Google's disconnection: runs wait for the user's pick.
    void clearGoogleTarget();
    void setTargetCleared(bool cleared);
    void keepLeftTargets(QStringList ids);
    // The tasks an export asks the computer's calendars about: the window's and the deleted
    // ones.
    [[nodiscard]] QSet<QString> askedTasks() const;
    // Puts a clearing of the left calendars into the chain while export is off.
    void queueLeftTargets();
    QCoro::Task<> leftTargetsRun();
    [[nodiscard]] bool offersWritable(const QString& id) const;
    // Whether a sync lists the calendars again first, or starts on the sources its caller
    // refreshed just before, with nothing between that could change them.
    enum class Sources { Refresh, Listed };
    void startSync(Sources sources);
    // Assigns the selection and writes "calendarIds", without a sync.
    void keepSelected(QSet<QString> ids);
    void setLastRun(qint64 at);
    void setMessage(std::optional<QString> text);
    void setImportMessage(std::optional<QString> text);
    void setExportMessage(std::optional<QString> text);
    void scheduleExport();
    void scheduleRefresh();
    QCoro::Task<> runChain();
    QCoro::Task<> syncTask();
    QCoro::Task<> firstRun();
    QCoro::Task<> refreshThenSync();
    QCoro::Task<> targetSwitch(QString id);
    QCoro::Task<> connectTask();
    QCoro::Task<> queuedExport();
    // exportRun() with a failure logged ("calendar export failed: …").
    QCoro::Task<> loggedExport();
    // The run without the flags: false when it ended without writing.
    QCoro::Task<bool> importOnce();
    void repeatImport();

    QSettings& defaults_;
    std::unique_ptr<LocalCalendars> ownLocal_;
    LocalCalendars* local_ = nullptr;
    std::unique_ptr<BrowserSignIn> ownSignIn_;
    std::unique_ptr<Secrets> ownSecrets_;
    std::unique_ptr<GoogleCalendar> ownGoogle_;
    GoogleCalendar* google_ = nullptr;
    Clock clock_;
    std::unique_ptr<Scheduler> ownScheduler_;
    Scheduler* scheduler_ = nullptr;
    Calendar calendar_;

    bool enabled_ = false;
    QSet<QString> selected_;
    bool exporting_ = false;
    std::optional<QString> target_;
    // The export calendar went with Google's disconnection: no run chooses one by itself.
    bool targetCleared_ = false;
    // The calendars of the computer the export moved away from while they were not on
    // offer, whose exported events are still to be removed ("calendarLeftTargets").
    QStringList leftTargets_;
    QString status_;
    QList<Source> sources_;
    std::optional<qint64> lastRun_;
    std::optional<QString> message_;
    std::optional<QString> importMessage_;
    std::optional<QString> exportMessage_;
    QList<Source> googleSources_;
    // The local calendars as last listed, and whether the last listing worked: while it
    // fails, they stay on offer and a local target is left alone.
    QList<Source> localSources_;
    bool localListed_ = false;

    Store* store_ = nullptr;
    bool importing_ = false;
    bool importAgain_ = false;
    bool exportQueued_ = false;
    std::deque<Operation> chain_;
    bool chainRunning_ = false;
    std::optional<Scheduler::Token> exportTimer_;
    std::optional<Scheduler::Token> refreshTimer_;
};

} // namespace moxiwell
