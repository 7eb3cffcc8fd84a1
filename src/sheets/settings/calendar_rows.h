#pragma once

#include "app/settings/app_settings.h"
#include "model/calendar.h"
#include "platform/file_manager.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

class CalendarSync;
class GoogleCalendar;

// The rules of the settings' calendar rows, as functions of the controller's values.
namespace CalendarRows {
// "події на 30 днів уперед стають задачами · оновлено о 09:05" and the like; while the
// row's run has failed (`failure` is the controller's message of it), that message in place
// of the time.
[[nodiscard]] QString importSubtitle(bool enabled, std::optional<qint64> lastRun,
                                     const QString& failure, const Calendar& calendar);
[[nodiscard]] QString exportSubtitle(bool exporting, std::optional<qint64> lastRun,
                                     const QString& failure, const Calendar& calendar);
// The connected account, else the controller's message, else the row's invitation.
[[nodiscard]] QString googleSubtitle(const QString& email, const QString& message);
[[nodiscard]] bool permissionShown(bool enabled, bool exporting, const QString& status);
[[nodiscard]] QString permissionSubtitle(const QString& folder);
} // namespace CalendarRows

// The settings' calendar rows over the calendar link's controller: the Google row, the
// import and export switches with their calendar chips, and the row shown while the
// calendar folder cannot be read. It reads the controller and its Google client through
// their getters, redraws on their change signals, and changes them through their setters.
class CalendarRowsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The settings whose calendar controller the rows show.
    Q_PROPERTY(moxiwell::AppSettings* settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
    Q_PROPERTY(QString importSubtitle READ importSubtitle NOTIFY changed)
    Q_PROPERTY(QString exportSubtitle READ exportSubtitle NOTIFY changed)
    // [{id, title, source, color, on}]; the export chips hold the writable calendars only.
    Q_PROPERTY(QVariantList importChips READ importChips NOTIFY changed)
    Q_PROPERTY(QVariantList exportChips READ exportChips NOTIFY changed)
    Q_PROPERTY(bool importChipsShown READ importChipsShown NOTIFY changed)
    Q_PROPERTY(bool exportChipsShown READ exportChipsShown NOTIFY changed)
    Q_PROPERTY(bool permissionShown READ permissionShown NOTIFY changed)
    Q_PROPERTY(QString permissionSubtitle READ permissionSubtitle NOTIFY changed)
    Q_PROPERTY(bool googleConnected READ googleConnected NOTIFY changed)
    Q_PROPERTY(QString googleSubtitle READ googleSubtitle NOTIFY changed)

public:
    explicit CalendarRowsModel(QObject* parent = nullptr);

    [[nodiscard]] AppSettings* settings() const { return settings_; }
    void setSettings(AppSettings* settings);
    // The controller read and driven (the settings' own one by default; tests give theirs).
    void setController(CalendarSync* controller);
    // The folder of the desktop's calendars (by default the one the settings' defaults name).
    void setFolder(const QString& folder);
    void setTimeCalendar(Calendar calendar);
    void setFileManager(FileManager files) { files_ = std::move(files); }

    [[nodiscard]] bool enabled() const;
    [[nodiscard]] bool exporting() const;
    [[nodiscard]] QString importSubtitle() const;
    [[nodiscard]] QString exportSubtitle() const;
    [[nodiscard]] QVariantList importChips() const;
    [[nodiscard]] QVariantList exportChips() const;
    [[nodiscard]] bool importChipsShown() const;
    [[nodiscard]] bool exportChipsShown() const;
    [[nodiscard]] bool permissionShown() const;
    [[nodiscard]] QString permissionSubtitle() const;
    [[nodiscard]] bool googleConnected() const;
    [[nodiscard]] QString googleSubtitle() const;

    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setExporting(bool on);
    // An import chip: its calendar joins or leaves the selection, which the controller saves
    // (and syncs) once.
    Q_INVOKABLE void toggleSource(const QString& id);
    // An export chip: the controller switches the export calendar (an unchanged one is
    // ignored there).
    Q_INVOKABLE void pickTarget(const QString& id);
    Q_INVOKABLE void connectGoogle();
    // The confirmed disconnection, queued behind the controller's running calendar work.
    Q_INVOKABLE void disconnectGoogle();
    // Shows the calendar folder in the file manager.
    Q_INVOKABLE void openFolder();

signals:
    void changed();

private:
    [[nodiscard]] QString folder() const;
    [[nodiscard]] std::optional<qint64> lastRun() const;
    [[nodiscard]] bool hasSources() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QVariantList chips(bool writableOnly) const;

    QPointer<AppSettings> settings_;
    QPointer<CalendarSync> controller_;
    QPointer<GoogleCalendar> google_;
    std::optional<QString> folder_;
    Calendar calendar_;
    FileManager files_;
};

} // namespace moxiwell
