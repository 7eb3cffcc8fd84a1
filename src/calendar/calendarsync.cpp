#include "calendar/calendarsync.h"

#include "calendar/calendar_import.h"
#include "calendar/export/helpers.h"
#include "calendar/export/planner.h"
#include "calendar/local/local_calendar.h"
#include "calendar/records/calendar_event.h"
#include "model/app_log.h"
#include "model/store.h"
#include "platform/browser_signin/browser_signin.h"
#include "platform/defaults.h"
#include "platform/secrets/secrets.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <stdexcept>

namespace moxiwell {

namespace {

const QString kImport = QStringLiteral("calendarImport");
const QString kIds = QStringLiteral("calendarIds");
const QString kExport = QStringLiteral("calendarExport");
const QString kTarget = QStringLiteral("calendarTarget");
const QString kTargetCleared = QStringLiteral("calendarTargetCleared");
const QString kLeftTargets = QStringLiteral("calendarLeftTargets");
const QString kGoogle = QStringLiteral("googleCalendars");
const QString kFull = QStringLiteral("full");
const QString kNotDetermined = QStringLiteral("notDetermined");

// How the log names a failure that is no standard exception.
const QString kUnknownFailure = QStringLiteral("unknown failure");

// The tasks of the events among `own` whose removal the calendar did not carry out.
QSet<QString> tasksNotRemoved(const QList<CalendarExport::OwnEvent>& own,
                              const QStringList& notRemoved)
{
    const QSet<QString> left(notRemoved.begin(), notRemoved.end());
    QSet<QString> tasks;
    for (const CalendarExport::OwnEvent& e : own) {
        if (left.contains(e.eventId))
            tasks.insert(e.taskId);
    }
    return tasks;
}

// The keychain of a controller that was given none: nothing is stored, and nothing was.
class NoSecrets final : public Secrets {
public:
    QCoro::Task<SecretResult> read(QString) override
    {
        co_return SecretResult{SecretStatus::Missing, {}, {}};
    }
    QCoro::Task<SecretResult> write(QString, QByteArray) override
    {
        co_return SecretResult{SecretStatus::Unavailable, {}, QStringLiteral("no keychain")};
    }
    QCoro::Task<SecretResult> remove(QString) override
    {
        co_return SecretResult{SecretStatus::Ok, {}, {}};
    }
};

} // namespace

CalendarSync::CalendarSync(Services services, QObject* parent)
    : QObject(parent)
    , defaults_(*services.defaults)
    , clock_(std::move(services.clock))
    , scheduler_(services.scheduler)
    , calendar_(services.calendar)
{
    if (!clock_)
        clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!scheduler_) {
        ownScheduler_ = std::make_unique<QtScheduler>();
        scheduler_ = ownScheduler_.get();
    }
    if (services.local) {
        local_ = services.local;
    } else {
        // The store reads "calendarFolder" from the defaults at every operation.
        ownLocal_ = std::make_unique<LocalCalendarStore>(
            [&defaults = defaults_] { return LocalCalendarConfig::fromSettings(defaults); },
            calendar_);
        local_ = ownLocal_.get();
    }
    if (services.google) {
        google_ = services.google;
    } else {
        if (!services.secrets) {
            ownSecrets_ = std::make_unique<NoSecrets>();
            services.secrets = ownSecrets_.get();
        }
        ownSignIn_ = std::make_unique<BrowserSignIn>();
        ownGoogle_ = std::make_unique<GoogleCalendar>(GoogleConfig::fromSettings(defaults_),
                                                      *services.secrets, *ownSignIn_);
        ownGoogle_->setCalendar(calendar_);
        google_ = ownGoogle_.get();
    }

    enabled_ = storedBool(defaults_, kImport).value_or(false);
    const QStringList ids = storedStringList(defaults_, kIds).value_or(QStringList{});
    selected_ = QSet<QString>(ids.begin(), ids.end());
    exporting_ = storedBool(defaults_, kExport).value_or(false);
    target_ = storedString(defaults_, kTarget);
    targetCleared_ = storedBool(defaults_, kTargetCleared).value_or(false);
    leftTargets_ = storedStringList(defaults_, kLeftTargets).value_or(QStringList{});
    status_ = local_->accessStatus();
    const QVariant google = defaults_.value(kGoogle);
    if (google.isValid())
        googleSources_ = sourcesFromJson(google.toByteArray()).value_or(QList<Source>{});
}

CalendarSync::~CalendarSync() = default;

// --- published state ---------------------------------------------------------------------

QStringList CalendarSync::selectedList() const
{
    QStringList ids(selected_.begin(), selected_.end());
    ids.sort();
    return ids;
}

void CalendarSync::setSelectedList(const QStringList& ids)
{
    setSelected(QSet<QString>(ids.begin(), ids.end()));
}

QVariantList CalendarSync::sourcesList() const
{
    QVariantList out;
    out.reserve(sources_.size());
    for (const Source& s : sources_) {
        out.append(QVariantMap{{QStringLiteral("id"), s.id},
                               {QStringLiteral("title"), s.title},
                               {QStringLiteral("source"), s.source},
                               {QStringLiteral("color"), s.color},
                               {QStringLiteral("suggested"), s.suggested},
                               {QStringLiteral("writable"), s.writable},
                               {QStringLiteral("default"), s.isDefault}});
    }
    return out;
}

QVariant CalendarSync::lastRunValue() const
{
    return lastRun_ ? QVariant(double(*lastRun_)) : QVariant::fromValue(nullptr);
}

void CalendarSync::setLastRun(qint64 at)
{
    lastRun_ = at;
    emit lastRunChanged();
}

void CalendarSync::setMessage(std::optional<QString> text)
{
    message_ = std::move(text);
    emit messageChanged();
}

void CalendarSync::setImportMessage(std::optional<QString> text)
{
    importMessage_ = std::move(text);
    emit importMessageChanged();
}

void CalendarSync::setExportMessage(std::optional<QString> text)
{
    exportMessage_ = std::move(text);
    emit exportMessageChanged();
}

bool CalendarSync::googleKnown() const
{
    return google_->state() != GoogleCalendar::State::Unknown;
}

bool CalendarSync::googleConnected() const
{
    return google_->email().has_value();
}

bool CalendarSync::canSync() const
{
    return status_ == kFull || googleConnected();
}

// --- the settings' changes -------------------------------------------------------------

void CalendarSync::setEnabled(bool on)
{
    enabled_ = on;
    defaults_.setValue(kImport, on);
    emit enabledChanged();
    if (on)
        prepare();
}

void CalendarSync::setExporting(bool on)
{
    exporting_ = on;
    defaults_.setValue(kExport, on);
    // Only runs take the deletion notes out again: none is taken while export is off.
    if (store_)
        store_->setExportDeletionNotes(on);
    emit exportingChanged();
    if (on) {
        // Turned on by the user: a calendar is chosen by the rule, whatever ended the last one.
        setTargetCleared(false);
        prepare();
    } else {
        enqueue([this, id = target_] { return exportOff(id); });
    }
}

void CalendarSync::setSelected(QSet<QString> ids)
{
    keepSelected(std::move(ids));
    sync();
}

void CalendarSync::keepSelected(QSet<QString> ids)
{
    selected_ = std::move(ids);
    emit selectedChanged();
    defaults_.setValue(kIds, selectedList());
}

void CalendarSync::saveTarget(std::optional<QString> id)
{
    target_ = std::move(id);
    if (target_) {
        defaults_.setValue(kTarget, *target_);
        setTargetCleared(false);
    } else {
        defaults_.remove(kTarget);
    }
    emit targetChanged();
}

void CalendarSync::setTargetCleared(bool cleared)
{
    if (targetCleared_ == cleared)
        return;
    targetCleared_ = cleared;
    if (cleared)
        defaults_.setValue(kTargetCleared, true);
    else
        defaults_.remove(kTargetCleared);
}

void CalendarSync::clearGoogleTarget()
{
    saveTarget(std::nullopt);
    setTargetCleared(true);
}

void CalendarSync::replaceTarget()
{
    const std::optional<QString> left = target_;
    saveTarget(defaultTarget());
    // A calendar of the computer that is not on offer now may be back later (a folder that a
    // sync tool makes anew, renamed or unmounted for a while): the events the export wrote
    // there are removed then, as a move of the export by the user removes them.
    if (left && !isGoogleSourceId(*left) && target_ != left && !leftTargets_.contains(*left))
        keepLeftTargets(leftTargets_ + QStringList{*left});
}

void CalendarSync::keepLeftTargets(QStringList ids)
{
    leftTargets_ = std::move(ids);
    if (leftTargets_.isEmpty())
        defaults_.remove(kLeftTargets);
    else
        defaults_.setValue(kLeftTargets, leftTargets_);
}

void CalendarSync::setTarget(const QString& id)
{
    if (target_ == id)
        return;
    enqueue([this, id] { return targetSwitch(id); });
}

QCoro::Task<> CalendarSync::targetSwitch(QString id)
{
    // A second pick of one calendar, queued while the chain was busy, finds it already
    // chosen: clearing it would only remove the events the first switch wrote there.
    if (target_ == id)
        co_return;
    const QPointer<CalendarSync> self(this);
    if (target_) {
        // The old calendar keeps its events when they cannot be removed; the switch goes on.
        QCoro::Task<> clearing = disableExport(*target_);
        co_await std::move(clearing);
        if (!self)
            co_return;
    }
    saveTarget(id);
    QCoro::Task<> run = loggedExport();
    co_await std::move(run);
}

void CalendarSync::connectGoogle()
{
    setMessage(std::nullopt);
    connectTask();
}

QCoro::Task<> CalendarSync::connectTask()
{
    const QPointer<CalendarSync> self(this);
    bool connected = false;
    try {
        QCoro::Task<bool> connecting = google_->connect();
        connected = co_await std::move(connecting);
    } catch (...) {
        const QString why = failureText(std::current_exception(), kUnknownFailure);
        qCCritical(appLog, "google calendar connect failed: %s", qUtf8Printable(why));
        if (self)
            setMessage(connectFailedMessage);
        co_return;
    }
    if (!self || !connected)
        co_return;
    QCoro::Task<bool> refreshing = refreshGoogleCalendars();
    (void)co_await std::move(refreshing);
    if (!self)
        co_return;
    QSet<QString> ids = selected_;
    for (const Source& s : googleSources_) {
        if (s.suggested)
            ids.insert(s.id);
    }
    setSelected(std::move(ids));
    // A second run on the sources that setSelected() just refreshed.
    startSync(Sources::Listed);
}

void CalendarSync::disconnectGoogle()
{
    enqueue([this] { return disconnectGoogleNow(); });
}

QCoro::Task<> CalendarSync::disconnectGoogleNow()
{
    const QPointer<CalendarSync> self(this);
    if (target_ && isGoogleSourceId(*target_)) {
        // The events stay in Google when they cannot be removed; the disconnection goes on.
        QCoro::Task<> clearing = disableExport(*target_);
        co_await std::move(clearing);
        if (!self)
            co_return;
        clearGoogleTarget();
    }
    QSet<QString> kept;
    for (const QString& id : std::as_const(selected_)) {
        if (!isGoogleSourceId(id))
            kept.insert(id);
    }
    setSelected(std::move(kept));
    QCoro::Task<> disconnecting = google_->disconnect();
    co_await std::move(disconnecting);
    if (!self)
        co_return;
    googleSources_.clear();
    saveGoogleSources();
}

// --- wiring --------------------------------------------------------------------------------

void CalendarSync::attach(Store& store, const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--snapshot")) || store_)
        return;
    store_ = &store;
    store.setExportDeletionNotes(exporting_);
    local_->watch();
    connect(local_, &LocalCalendars::changed, this, [this] {
        refreshSources();
        startSync(Sources::Listed);
        queueLeftTargets();
    });
    // Google calendars join or leave the offer once the keychain has told the account.
    connect(google_, &GoogleCalendar::stateChanged, this, &CalendarSync::refreshSources);
    scheduleRefresh();
    connect(&store, &Store::tasksChanged, this, &CalendarSync::scheduleExport);
    refreshSources();
    if (enabled_ || exporting_)
        firstRun();
    queueLeftTargets();
}

void CalendarSync::scheduleRefresh()
{
    const QPointer<CalendarSync> self(this);
    refreshTimer_ = scheduler_->after(refreshIntervalMs, [self] {
        if (!self)
            return;
        self->scheduleRefresh();
        self->refreshThenSync();
    });
}

void CalendarSync::scheduleExport()
{
    if (exportTimer_)
        scheduler_->cancel(*exportTimer_);
    const QPointer<CalendarSync> self(this);
    exportTimer_ = scheduler_->after(exportDelayMs, [self] {
        if (!self)
            return;
        self->exportTimer_.reset();
        self->queueExport();
    });
}

QCoro::Task<> CalendarSync::firstRun()
{
    const QPointer<CalendarSync> self(this);
    // Until the keychain answers, Google's state is unknown: a run now would skip Google.
    QCoro::Task<> loading = google_->loaded();
    co_await std::move(loading);
    if (!self)
        co_return;
    QCoro::Task<> refreshing = refreshThenSync();
    co_await std::move(refreshing);
}

QCoro::Task<> CalendarSync::refreshThenSync()
{
    const QPointer<CalendarSync> self(this);
    QCoro::Task<bool> refreshing = refreshGoogleCalendars();
    const bool listed = co_await std::move(refreshing);
    if (self)
        startSync(listed ? Sources::Listed : Sources::Refresh);
}

// --- the chain -----------------------------------------------------------------------------

void CalendarSync::enqueue(Operation operation)
{
    chain_.push_back(std::move(operation));
    if (!chainRunning_)
        runChain();
}

QCoro::Task<> CalendarSync::runChain()
{
    chainRunning_ = true;
    const QPointer<CalendarSync> self(this);
    while (!chain_.empty()) {
        // Kept here until its task ends: the task may refer to what the operation holds.
        const Operation operation = std::move(chain_.front());
        chain_.pop_front();
        try {
            QCoro::Task<> task = operation();
            co_await std::move(task);
        } catch (...) {
            qCCritical(appLog, "calendar operation failed: %s",
                       qUtf8Printable(failureText(std::current_exception(), kUnknownFailure)));
        }
        if (!self)
            co_return;
    }
    chainRunning_ = false;
}

// --- sources and targets -------------------------------------------------------------------

QCoro::Task<> CalendarSync::prepare()
{
    const QPointer<CalendarSync> self(this);
    if (status_ == kNotDetermined) {
        try {
            QCoro::Task<bool> asking = local_->requestAccess();
            (void)co_await std::move(asking);
        } catch (...) {
            // The status after the request tells what was granted.
        }
        if (!self)
            co_return;
    }
    refreshSources();
    if (exporting_ && !sources_.isEmpty() && targetInvalid(true))
        replaceTarget();
    if (enabled_ && selected_.isEmpty()) {
        QSet<QString> ids;
        for (const Source& s : std::as_const(sources_)) {
            if (s.suggested)
                ids.insert(s.id);
        }
        keepSelected(std::move(ids));
    }
    startSync(Sources::Listed);
}

void CalendarSync::refreshSources()
{
    status_ = local_->accessStatus();
    emit statusChanged();
    QList<Source> list;
    if (status_ == kFull) {
        // A listing that fails keeps the calendars last listed: taking it for "no calendars"
        // would replace the user's export calendar.
        try {
            const QByteArray json = local_->calendarsJSON();
            if (std::optional<QList<Source>> read = sourcesFromJson(json)) {
                localSources_ = std::move(*read);
                localListed_ = true;
            } else {
                localListed_ = false;
                qCWarning(appLog, "calendar list unreadable");
            }
        } catch (...) {
            localListed_ = false;
            qCWarning(appLog, "calendar list failed: %s",
                      qUtf8Printable(failureText(std::current_exception(), kUnknownFailure)));
        }
        list = localSources_;
    }
    if (googleConnected())
        list += googleSources_;
    sources_ = std::move(list);
    emit sourcesChanged();
}

QCoro::Task<bool> CalendarSync::refreshGoogleCalendars()
{
    const QPointer<CalendarSync> self(this);
    if (!googleKnown()) {
        // The keychain could not answer before (locked, not on the bus yet): a call of the
        // client asks it again, so an account comes back once it is unlocked.
        try {
            QCoro::Task<QString> asking = google_->accessToken();
            (void)co_await std::move(asking);
        } catch (...) {
            // Still unknown, or not connected.
        }
        if (!self)
            co_return false;
    }
    if (!googleConnected())
        co_return false;
    QList<Source> list;
    try {
        QCoro::Task<QList<Source>> reading = google_->calendars();
        list = co_await std::move(reading);
    } catch (...) {
        co_return false; // the list stays as it was
    }
    if (!self || list == googleSources_)
        co_return false;
    googleSources_ = std::move(list);
    saveGoogleSources();
    co_return true;
}

void CalendarSync::saveGoogleSources()
{
    defaults_.setValue(kGoogle, sourcesToJson(googleSources_));
    refreshSources();
}

std::optional<QString> CalendarSync::defaultTarget() const
{
    for (const Source& s : sources_) {
        if (s.isDefault && s.writable)
            return s.id;
    }
    for (const Source& s : sources_) {
        if (s.writable)
            return s.id;
    }
    return std::nullopt;
}

bool CalendarSync::offersWritable(const QString& id) const
{
    return std::any_of(sources_.begin(), sources_.end(),
                       [&id](const Source& s) { return s.id == id && s.writable; });
}

bool CalendarSync::localKnown() const
{
    return status_ == kFull && localListed_;
}

bool CalendarSync::targetInvalid(bool preparing) const
{
    if (!target_)
        return true;
    if (isGoogleSourceId(*target_)) {
        // While the keychain has not told the account, the Google list says nothing.
        if (!googleKnown())
            return false;
        if (!preparing && googleSources_.isEmpty())
            return false;
    } else {
        // A failed listing of the local calendars says nothing about the target.
        if (status_ == kFull && !localListed_)
            return false;
        if (!preparing && status_ != kFull)
            return false;
    }
    return !offersWritable(*target_);
}

// --- the import run ------------------------------------------------------------------------

void CalendarSync::sync()
{
    startSync(Sources::Refresh);
}

void CalendarSync::startSync(Sources sources)
{
    if (!enabled_ && !exporting_)
        return;
    if (!store_)
        return;
    if (sources == Sources::Refresh)
        refreshSources();
    if (!canSync())
        return;
    syncTask();
}

QCoro::Task<> CalendarSync::syncTask()
{
    const QPointer<CalendarSync> self(this);
    QCoro::Task<> importing = importEvents();
    co_await std::move(importing);
    if (!self)
        co_return;
    queueExport();
    // An import that could not read the computer's calendars updated nothing: the time of
    // the last sync that did stays.
    if (!enabled_ || !importMessage_)
        setLastRun(now());
}

QCoro::Task<> CalendarSync::importEvents()
{
    if (!enabled_ || !store_)
        co_return;
    if (importing_) {
        importAgain_ = true;
        co_return;
    }
    importing_ = true;
    const QPointer<CalendarSync> self(this);
    QCoro::Task<bool> run = importOnce();
    (void)co_await std::move(run);
    if (!self)
        co_return;
    importing_ = false;
    repeatImport();
}

void CalendarSync::repeatImport()
{
    if (!importAgain_)
        return;
    importAgain_ = false;
    importEvents();
}

QCoro::Task<bool> CalendarSync::importOnce()
{
    const QPointer<CalendarSync> self(this);
    QList<CalendarEvent> events;
    std::optional<QString> localFailure;
    if (status_ == kFull) {
        QStringList ids;
        for (const QString& id : std::as_const(selected_)) {
            if (!isGoogleSourceId(id))
                ids.append(id);
        }
        ids.sort();
        if (!ids.isEmpty()) {
            try {
                QCoro::Task<QByteArray> reading = local_->incomingEventsJSON(ids, importDays, now());
                const QByteArray json = co_await std::move(reading);
                events = eventsFromJson(json).value_or(QList<CalendarEvent>{});
            } catch (...) {
                // The import never deletes: without these events their tasks just stay.
                qCWarning(appLog, "calendar events unreadable: %s",
                          qUtf8Printable(failureText(std::current_exception(), kUnknownFailure)));
                localFailure = localReadFailedMessage;
            }
            if (!self || !store_)
                co_return false;
            for (CalendarEvent& e : events) {
                if (e.title.isEmpty())
                    e.title = defaultEventTitle;
            }
        }
    }
    setImportMessage(std::move(localFailure));
    if (googleConnected()) {
        QStringList ids;
        for (const QString& id : std::as_const(selected_)) {
            const bool listed = std::any_of(googleSources_.begin(), googleSources_.end(),
                                            [&id](const Source& s) { return s.id == id; });
            if (listed)
                ids.append(id);
        }
        ids.sort();
        if (!ids.isEmpty()) {
            try {
                QCoro::Task<QList<CalendarEvent>> reading =
                    google_->events(ids, now(), importDays, defaultEventTitle);
                const QList<CalendarEvent> google = co_await std::move(reading);
                events += google;
            } catch (...) {
                qCCritical(appLog, "google calendar import failed: %s",
                           qUtf8Printable(failureText(std::current_exception(), kUnknownFailure)));
                co_return false;
            }
            if (!self || !store_)
                co_return false;
        }
    }
    // A seen map that cannot be read is not taken for an empty one: deleted imports would
    // come back, and the map would be written over.
    const std::optional<QHash<QString, QString>> seen = store_->readCalendarSeen();
    if (!seen) {
        qCCritical(appLog, "calendar import failed: %s", "the seen map cannot be read");
        co_return false;
    }
    CalendarImport::Reconciled result = CalendarImport::reconcile(events, *seen, now(), *store_);
    store_->importCalendar(result.inserts, result.updates, result.seen);
    co_return true;
}

// --- the export run ------------------------------------------------------------------------

void CalendarSync::queueExport()
{
    if (!exporting_ || exportQueued_)
        return;
    exportQueued_ = true;
    enqueue([this] { return queuedExport(); });
}

QCoro::Task<> CalendarSync::queuedExport()
{
    exportQueued_ = false;
    QCoro::Task<> run = loggedExport();
    co_await std::move(run);
}

QCoro::Task<> CalendarSync::loggedExport()
{
    try {
        QCoro::Task<> run = exportRun();
        co_await std::move(run);
    } catch (...) {
        qCCritical(appLog, "calendar export failed: %s",
                   qUtf8Printable(failureText(std::current_exception(), kUnknownFailure)));
    }
}

QCoro::Task<> CalendarSync::exportRun()
{
    if (!exporting_ || !store_)
        co_return;
    refreshSources();
    if (target_ && isGoogleSourceId(*target_)) {
        // Unknown is not disconnected: the target stays until the keychain has answered.
        if (!googleKnown())
            co_return;
        if (!googleConnected())
            clearGoogleTarget();
    }
    if (target_ && targetInvalid(false))
        replaceTarget();
    // Export is on and no calendar is chosen: one is, as turning export on chooses, once one
    // is on offer. A listing that failed offers nothing to choose from.
    if (!target_ && !targetCleared_ && !(status_ == kFull && !localListed_)) {
        if (std::optional<QString> chosen = defaultTarget())
            saveTarget(std::move(chosen));
    }

    const QPointer<CalendarSync> self(this);
    // Where the computer's calendar cannot read a file whole, it names the events there of
    // the tasks asked about: the window's, which must not be created a second time, and the
    // deleted ones, whose removal must wait until it can be done.
    std::optional<QSet<QString>> asked;
    QSet<QString> waiting;
    if (!leftTargets_.isEmpty()) {
        asked = askedTasks();
        QCoro::Task<QSet<QString>> clearing = clearLeftTargets(*asked);
        waiting = co_await std::move(clearing);
        if (!self || !store_)
            co_return;
    }
    if (!target_) {
        setExportMessage(defaultTarget() ? pickTargetMessage : noTargetMessage);
        co_return;
    }
    const QString target = *target_;
    // Google's failures are only logged: a Google target leaves nothing to say of the
    // computer's calendars.
    const bool onComputer = !isGoogleSourceId(target);
    if (!onComputer)
        setExportMessage(std::nullopt);
    if (onComputer && !asked)
        asked = askedTasks();

    std::optional<QList<CalendarExport::OwnEvent>> own;
    try {
        QCoro::Task<std::optional<QList<CalendarExport::OwnEvent>>> reading =
            ownEvents(target, asked.value_or(QSet<QString>{}));
        own = co_await std::move(reading);
    } catch (...) {
        if (self && onComputer)
            setExportMessage(localReadFailedMessage);
        throw;
    }
    if (!self || !store_ || !own)
        co_return;

    const CalendarExport::Window window = CalendarExport::window(now(), exportDays, calendar_);
    const QList<QString> deleted = store_->calendarOutDeleted();
    const QSet<QString> tombstones(deleted.begin(), deleted.end());
    const QList<CalendarExport::TaskInfo> tasks = store_->exportTasks(window.from, window.to);
    CalendarExport::Plan plan =
        CalendarExport::plan(tasks, *own, window.from, window.to, tombstones, *store_);
    // A task that came into the window while the calendar was read was not asked about: a
    // later run, which asks, makes its event.
    if (onComputer)
        plan.create.removeIf(
            [&](const CalendarExport::Draft& d) { return !asked->contains(d.taskId); });

    QStringList notRemoved;
    try {
        QCoro::Task<QStringList> writing = apply(target, std::move(plan));
        notRemoved = co_await std::move(writing);
    } catch (...) {
        if (self && onComputer)
            setExportMessage(localWriteFailedMessage);
        throw;
    }
    if (!self || !store_)
        co_return;
    // A removal the calendar did not carry out keeps its task's tombstone: the next runs plan
    // it again until the event is gone, whoever removes it. So do the removals a left
    // calendar did not carry out. Every other tombstone read goes: what the list keeps after
    // a run is the deleted tasks whose events are still found, however many.
    waiting += tasksNotRemoved(*own, notRemoved);
    QList<QString> cleared = deleted;
    cleared.removeIf([&](const QString& id) { return waiting.contains(id); });
    store_->clearOutDeleted(cleared);
    setExportMessage(std::nullopt);
}

QSet<QString> CalendarSync::askedTasks() const
{
    QSet<QString> asked;
    const CalendarExport::Window w = CalendarExport::window(now(), exportDays, calendar_);
    for (const CalendarExport::TaskInfo& t : store_->exportTasks(w.from, w.to))
        asked.insert(t.id);
    for (const QString& id : store_->calendarOutDeleted())
        asked.insert(id);
    return asked;
}

QCoro::Task<QSet<QString>> CalendarSync::clearLeftTargets(QSet<QString> tasks)
{
    const QPointer<CalendarSync> self(this);
    const auto forget = [this](const QString& id) {
        QStringList kept = leftTargets_;
        kept.removeAll(id);
        keepLeftTargets(std::move(kept));
    };
    QSet<QString> waiting;
    const QStringList ids = leftTargets_;
    for (const QString& id : ids) {
        // Chosen again: the export's own runs take care of its events.
        if (target_ == id) {
            forget(id);
            continue;
        }
        // Only a listing that worked tells that the calendar is back; a calendar that is not
        // there reads as one without events.
        if (!localKnown() || !offersWritable(id))
            continue;
        std::optional<QSet<QString>> stay;
        try {
            QCoro::Task<std::optional<QSet<QString>>> clearing = clearExported(id, tasks);
            stay = co_await std::move(clearing);
        } catch (...) {
            qCWarning(appLog, "calendar left by the export not cleared: %s",
                      qUtf8Printable(failureText(std::current_exception(), kUnknownFailure)));
        }
        if (!self)
            co_return waiting;
        if (!stay)
            continue;
        // A calendar that went again while it was read reads as one without events: it is
        // forgotten only when it is still on offer after the read.
        if (stay->isEmpty()) {
            refreshSources();
            if (localKnown() && offersWritable(id))
                forget(id);
        }
        waiting += *stay;
    }
    co_return waiting;
}

void CalendarSync::queueLeftTargets()
{
    if (!exporting_ && store_ && !leftTargets_.isEmpty())
        enqueue([this] { return leftTargetsRun(); });
}

QCoro::Task<> CalendarSync::leftTargetsRun()
{
    // An export run, once export is on again, does this itself.
    if (exporting_ || !store_ || leftTargets_.isEmpty())
        co_return;
    refreshSources();
    QCoro::Task<QSet<QString>> clearing = clearLeftTargets(askedTasks());
    (void)co_await std::move(clearing);
}

QCoro::Task<std::optional<QList<CalendarExport::OwnEvent>>> CalendarSync::ownEvents(QString target,
                                                                                 QSet<QString> tasks)
{
    using Own = std::optional<QList<CalendarExport::OwnEvent>>;
    const CalendarExport::Window window = CalendarExport::window(now(), exportDays, calendar_);
    if (isGoogleSourceId(target)) {
        if (!googleConnected())
            co_return Own{};
        QCoro::Task<QList<CalendarExport::OwnEvent>> reading =
            google_->ownEvents(target, window.from, window.to);
        QList<CalendarExport::OwnEvent> events = co_await std::move(reading);
        co_return Own{std::move(events)};
    }
    if (local_->accessStatus() != kFull)
        co_return Own{};
    QCoro::Task<QByteArray> reading =
        local_->ownEventsJSON(target, window.from, window.to, std::move(tasks));
    const QByteArray json = co_await std::move(reading);
    Own events = CalendarExport::ownEventsFromJson(json);
    // Taken for "no events", an unreadable answer would have every event created again.
    if (!events)
        throw std::runtime_error("the export calendar's events cannot be read");
    co_return events;
}

QCoro::Task<QStringList> CalendarSync::apply(QString target, CalendarExport::Plan plan)
{
    if (plan.isEmpty())
        co_return QStringList();
    if (isGoogleSourceId(target)) {
        QCoro::Task<> pushing =
            google_->push(target, plan.create, plan.update, QStringList(plan.remove));
        co_await std::move(pushing);
        co_return QStringList();
    }
    QCoro::Task<QStringList> writing =
        local_->applyPlan(target, CalendarExport::planJSON(plan.create, plan.update, plan.remove));
    QStringList notRemoved = co_await std::move(writing);
    co_return notRemoved;
}

QCoro::Task<std::optional<QSet<QString>>> CalendarSync::clearExported(QString target,
                                                                      QSet<QString> tasks)
{
    using Stay = std::optional<QSet<QString>>;
    const QPointer<CalendarSync> self(this);
    QCoro::Task<std::optional<QList<CalendarExport::OwnEvent>>> reading =
        ownEvents(target, std::move(tasks));
    const std::optional<QList<CalendarExport::OwnEvent>> own = co_await std::move(reading);
    if (!self || !own)
        co_return Stay{};
    if (own->isEmpty())
        co_return Stay{QSet<QString>{}};
    CalendarExport::Plan plan;
    for (const CalendarExport::OwnEvent& e : *own)
        plan.remove.append(e.eventId);
    QCoro::Task<QStringList> writing = apply(target, std::move(plan));
    const QStringList notRemoved = co_await std::move(writing);
    co_return Stay{tasksNotRemoved(*own, notRemoved)};
}

QCoro::Task<> CalendarSync::disableExport(QString target)
{
    try {
        QCoro::Task<std::optional<QSet<QString>>> clearing = clearExported(std::move(target));
        (void)co_await std::move(clearing);
    } catch (...) {
        // What stays in the calendar is not worth a message.
    }
}

QCoro::Task<> CalendarSync::exportOff(std::optional<QString> target)
{
    const QPointer<CalendarSync> self(this);
    const QList<QString> deleted = store_ ? store_->calendarOutDeleted() : QList<QString>{};
    const QSet<QString> asked(deleted.begin(), deleted.end());
    // The tasks whose events stay in the target; unknown when it cannot be read now.
    std::optional<QSet<QString>> stay = QSet<QString>{};
    if (target) {
        try {
            QCoro::Task<std::optional<QSet<QString>>> clearing = clearExported(*target, asked);
            stay = co_await std::move(clearing);
        } catch (...) {
            // What stays in the calendar is not worth a message.
            stay.reset();
        }
        if (!self)
            co_return;
    }
    if (!store_)
        co_return;
    refreshSources();
    // A calendar of the computer that is not listed reads as one without events: should it
    // come back, what it holds is not known to be gone.
    const bool listed =
        localKnown() && std::any_of(sources_.begin(), sources_.end(),
                                    [&](const Source& s) { return target && s.id == *target; });
    if (target && !isGoogleSourceId(*target) && !listed)
        stay.reset();
    QCoro::Task<QSet<QString>> clearing = clearLeftTargets(asked);
    (void)co_await std::move(clearing);
    if (!self || !store_)
        co_return;
    // The deletion notes of events that stay are kept for the runs once export is on again,
    // and so are all of them while a calendar the export left is not back (it may hold their
    // events), or when export is on again already (its runs take them out).
    if (exporting_ || !stay || !leftTargets_.isEmpty())
        co_return;
    QList<QString> cleared = deleted;
    cleared.removeIf([&](const QString& id) { return stay->contains(id); });
    store_->clearOutDeleted(cleared);
}

} // namespace moxiwell
