/*
 * Renders staged scenes of the user interface to PNG files. run() picks the renderer, fills a demo
 * store, then goes through the panel, desk widget and date dropdown shots, passing each as QML
 * text with its initial properties to render(), which builds it in a window, lets it settle and
 * saves the grabbed image. Panel shots share one PanelState and one Staging, which stage() sets
 * again before each of them. Shots, scenes and demo tasks are tied together by plain strings: a
 * shot's name selects its staging and names its file, and tasks are found by the start of their
 * titles.
 */
#include "app/snapshot/snapshot.h"

#include "app/settings/app_settings.h"
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "app/window/staging.h"
#include "editor/date/date_models.h"
#include "model/capture.h"
#include "model/store.h"
#include "platform/autostart.h"
#include "world/world_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QPainter>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace moxiwell::snapshot {

// The list is built once, on the first call, and later calls return the same object, so callers
// may hold the reference.
const QList<PanelShot>& panelShots()
{
    static const QList<PanelShot> shots = [] {
        using enum Tab;
        const auto dark = [](const char* name, Tab tab, bool report = false) {
            return PanelShot{QString::fromUtf8(name), tab, false, report};
        };
        const auto light = [](const char* name, Tab tab, bool report = false) {
            return PanelShot{QString::fromUtf8(name), tab, true, report};
        };
        // Each name is also the PNG's file name and, without "light-", the scene that stage()
        // compares against. A renamed shot still renders, but without the staging its old name
        // selected.
        return QList<PanelShot>{
            dark("wide-calendar", Calendar),   dark("world-open", Today),
            dark("all", All),                  dark("reorder", Today),
            dark("history", Today),            dark("undo", All),
            dark("compose", Today),            dark("categories", Today),
            dark("settings", Today),           dark("settings-profile", Today),
            dark("today", Today),              dark("groups", All),
            dark("drop-group", All),           light("light-drop-group", All),
            dark("select", All),               dark("link", All),
            dark("calendar-week", Calendar),   dark("calendar-month", Calendar),
            dark("calendar-day", Calendar),    dark("editor", Today, true),
            dark("editor-categories", Today, true), dark("closed", Today),
            light("light-today", Today),       light("light-all", All),
            light("light-groups", All),        light("light-settings", Today),
            light("light-calendar-week", Calendar), light("light-editor", Today, true),
            light("light-compose", Today),
        };
    }();
    return shots;
}

// Takes out "light-" wherever it occurs, not just in front. "light-drop-group" becomes
// "drop-group", so both themes share one staging; the theme itself comes from the shot's light
// flag, not from the name.
QString sceneOf(const QString& name)
{
    QString scene = name;
    return scene.remove(QStringLiteral("light-"));
}

QList<PanelShot> chosenShots(const std::optional<QString>& shotsVariable)
{
    if (!shotsVariable)
        return panelShots();
    // Names must match exactly, including case. The loop runs over panelShots() and not over the
    // names, so the list's order is kept, a repeated name gives one shot and an unknown one is
    // ignored: "today,all" yields "all" and then "today". A variable that is set but empty selects
    // no panel shots.
    const QStringList names = shotsVariable->split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<PanelShot> chosen;
    for (const PanelShot& shot : panelShots()) {
        if (names.contains(shot.name))
            chosen.append(shot);
    }
    return chosen;
}

std::optional<QString> categoryId(const QString& name, const Store& store)
{
    for (const Project& p : store.projects()) {
        if (p.name == name)
            return p.id;
    }
    return std::nullopt;
}

// Returns a pointer to the store's element, not a copy, or null when no title matches; callers
// test for null. demoStore() copies the task before changing it.
const TaskItem* taskStartingWith(const QString& prefix, const Store& store)
{
    for (const TaskItem& t : store.tasks()) {
        if (t.title.startsWith(prefix))
            return &t;
    }
    return nullptr;
}

namespace {

// One row of the demo data. Without a day the task has no due, and hour and minute are ignored.
// remind is in minutes before the due: 0 means at the due, none means no reminder. category is
// looked up by its exact name, and one that is not found leaves the task without a category.
struct DemoTask {
    const char* title;
    std::optional<int> day; // days from today; none: no due
    int hour;
    int minute;
    std::optional<qint64> remind;
    const char* category;
    Priority priority;
};

} // namespace

std::unique_ptr<Store> demoStore(qint64 nowMs, const Calendar& calendar)
{
    auto store = std::make_unique<Store>(QStringLiteral(":memory:"), calendar);
    const qint64 today = calendar.startOfDay(nowMs);
    // Due times are laid out from the start of today, not from the current time, so the tasks keep
    // their places whatever the hour of the run: day -1 at 20:00 is yesterday evening and thus
    // already past.
    const auto at = [&](int day, int hour, int minute) {
        return calendar.setTime(calendar.addDays(today, day), hour, minute);
    };
    const auto add = [&](const DemoTask& d) {
        Capture c;
        c.title = QString::fromUtf8(d.title);
        if (d.day)
            c.dueAt = at(*d.day, d.hour, d.minute);
        c.remindBefore = d.remind;
        c.projectId = categoryId(QString::fromUtf8(d.category), *store);
        c.priority = rawValue(d.priority);
        return store->addTask(c);
    };
    using enum Priority;
    // Other code finds some of these tasks by title: "Звіт" for the editor and the desk widget,
    // "Інтервальне" for the plain widget, "Йога" and "Оплатити" for the selection scene. Change a
    // title here and its prefix there together.
    const DemoTask tasks[] = {
        {"Звіт для клієнта по редизайну", 0, 18, 0, 15, "Work", High},
        {"Забрати посилку з Нової пошти", 0, 19, 30, 0, "Personal", Normal},
        {"Дзвінок з дизайнером", 0, 18, 20, 0, "Work", Normal},
        {"Йога", 2, 8, 0, 0, "Health", Normal},
        {"Подзвонити мамі", -1, 20, 0, std::nullopt, "Family", Normal},
        {"Інтервальне тренування 6×800", 1, 7, 0, 0, "Sport", Normal},
        {"Оплатити хостинг", 3, 10, 0, 60, "Finance", High},
        {"Купити подарунок на ДН", 5, 9, 0, std::nullopt, "Shopping", Normal},
        {"Ідея: віджет Moxiwell на робочий стіл", std::nullopt, 0, 0, std::nullopt, "Work",
         Normal},
        {"Прочитати про CloudKit vs Supabase", std::nullopt, 0, 0, std::nullopt, "Learning",
         Normal},
        {"Маршрут на Говерлу взимку", std::nullopt, 0, 0, std::nullopt, "Travel", Normal},
    };
    for (const DemoTask& d : tasks)
        add(d);

    if (const TaskItem* report = taskStartingWith(QStringLiteral("Звіт"), *store)) {
        // The edit is made on a copy, which update() then writes back to the store.
        TaskItem t = *report;
        t.notes = QStringLiteral("Додати порівняння до/після і таблицю конверсій");
        t.subtasks = {{QStringLiteral("s1"), QStringLiteral("Скріни головної"), true},
                      {QStringLiteral("s2"), QStringLiteral("Метрики з GA"), false},
                      {QStringLiteral("s3"), QStringLiteral("Висновки"), false}};
        store->update(t);
    }

    const DemoTask trip[] = {
        {"Виліт Брашов – Нюрнберг", 1, 18, 0, std::nullopt, "Travel", Normal},
        {"Автобус Нюрнберг – Прага", 2, 6, 0, std::nullopt, "Travel", Normal},
        {"Автобус на Дрезден", 4, 6, 30, std::nullopt, "Travel", Normal},
    };
    // Only tasks that were really added are collected, in table order, so the front one is the
    // flight as long as its add succeeded.
    QList<QString> tripIds;
    for (const DemoTask& d : trip) {
        if (const std::optional<QString> id = add(d))
            tripIds.append(*id);
    }
    if (!tripIds.isEmpty()) {
        const Store::GroupResult group = store->group(tripIds);
        store->renameGroup(group.id, QStringLiteral("Поїздка в Прагу"));
        // Read from the store again after grouping, so the copy that update() writes back starts
        // from the task as grouping left it.
        if (std::optional<TaskItem> flight = store->task(tripIds.front())) {
            flight->subtasks = {{QStringLiteral("t1"), QStringLiteral("Онлайн-реєстрація"), true},
                                {QStringLiteral("t2"), QStringLiteral("Зібрати рюкзак"), false},
                                {QStringLiteral("t3"), QStringLiteral("Павербанк"), false},
                                {QStringLiteral("t4"), QStringLiteral("Квитки в Wallet"), false}};
            store->update(*flight);
        }
    }

    // The "undo" scene in stage() shows this same title as the task just completed.
    if (const std::optional<QString> done =
            add({"Відповісти на листи", 0, 9, 0, std::nullopt, "Work", Normal}))
        store->setDone(*done, true);

    store->addDemoHistory(120);
    return store;
}

void stage(const PanelShot& shot, const Store& store, PanelState& state, Staging& staging,
           qint64 nowMs, const Calendar& calendar)
{
    const QString scene = sceneOf(shot.name);
    // May be null; the editor then stays closed even for shots that ask for it.
    const TaskItem* report = taskStartingWith(QStringLiteral("Звіт"), store);

    state.setTab(shot.tab);
    state.setExpanded(shot.reportOpen && report ? std::optional<QString>(report->id)
                                                : std::nullopt);
    state.setIsOpen(!scene.startsWith(QStringLiteral("closed")));
    // Matches both "categories" and "editor-categories". The categories sheet further down needs
    // the exact name, so the editor shot does not get that sheet as well.
    staging.setSnapshotCategoriesOpen(scene.endsWith(QStringLiteral("categories")));
    // Month view is the default; only the week and wide scenes turn it off. The scene name has
    // lost its "light-", so "light-calendar-week" is covered too.
    state.setCalendarMonth(scene != QStringLiteral("calendar-week")
                           && scene != QStringLiteral("wide-calendar"));
    state.setCalendarDay(scene == QStringLiteral("calendar-day")
                             ? std::optional<qint64>(calendar.startOfDay(nowMs))
                             : std::nullopt);
    staging.setSnapshotCompose(scene == QStringLiteral("compose"));
    staging.setSnapshotReorder(scene == QStringLiteral("reorder"));
    staging.setSnapshotLink(scene == QStringLiteral("link"));
    staging.setSnapshotDropGroup(scene == QStringLiteral("drop-group"));
    // The trip tasks of demoStore() are in "Travel", so this filter brings their group into view.
    state.setProjectFilter(scene == QStringLiteral("groups")
                               ? categoryId(QStringLiteral("Travel"), store)
                               : std::nullopt);
    // Left empty for other scenes and still passed on, which clears the selection of an earlier
    // "select" shot.
    QSet<QString> selected;
    if (scene == QStringLiteral("select")) {
        for (const TaskItem& t : store.tasks()) {
            if (t.title.startsWith(QStringLiteral("Йога"))
                || t.title.startsWith(QStringLiteral("Оплатити")))
                selected.insert(t.id);
        }
    }
    state.setSelected(selected);
    std::optional<PanelSheet> sheet;
    if (scene == QStringLiteral("categories"))
        sheet = PanelSheet::Categories;
    else if (scene.startsWith(QStringLiteral("settings")))
        sheet = PanelSheet::Settings;
    else if (scene == QStringLiteral("history"))
        sheet = PanelSheet::History;
    state.setSheet(sheet);
    state.setJustDone(scene == QStringLiteral("undo")
                          ? std::optional<JustDone>(JustDone{
                                QStringLiteral("x"), QStringLiteral("Відповісти на листи")})
                          : std::nullopt);
    staging.setSettingsStartTab(scene.endsWith(QStringLiteral("profile")) ? 2 : 0);
    state.setWorldOpen(scene == QStringLiteral("world-open"));
    // Only the width flag changes here. The rest of the geometry is read back and kept, since
    // run() sets the notch and screen sizes just once.
    PanelGeometry geometry = state.geometry();
    geometry.wide = scene.startsWith(QStringLiteral("wide"));
    state.setGeometry(geometry);
}

// Inside the text, a bare pop means the DatePop item, because QML ids win over properties of the
// same name, while scene.pop is the model. render() reads the painted property by name to learn
// which part of the stage to keep.
QByteArray dateScene()
{
    return R"(
import QtQuick
import Moxiwell.Editor.Date
Item {
    id: scene
    required property DatePopModel pop
    required property real margin
    readonly property rect painted: Qt.rect(background.x, background.y, background.width,
                                            background.height)
    Rectangle {
        id: background
        objectName: "dateBackground"
        anchors.centerIn: parent
        width: pop.implicitWidth + 2 * scene.margin
        height: pop.implicitHeight + 2 * scene.margin
        color: Qt.rgba(0.25, 0.25, 0.25, 1)
        DatePop {
            id: pop
            objectName: "datePop"
            x: scene.margin
            y: scene.margin
            width: implicitWidth
            height: implicitHeight
            model: scene.pop
        }
    }
}
)";
}

QString chooseRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // Succeeds only if the surface, the context and making it current all work. glGetString()
    // needs a current context, so the name is read before doneCurrent().
    if (surface.isValid() && context.create() && context.makeCurrent(&surface)) {
        const auto* name = reinterpret_cast<const char*>(
            context.functions()->glGetString(GL_RENDERER));
        context.doneCurrent();
        // Named outright: on the offscreen platform Qt Quick would pick its software renderer.
        QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        return QStringLiteral("OpenGL (%1)").arg(QString::fromLatin1(name ? name : "?"));
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return QStringLiteral("the software renderer (no OpenGL here: no blur or glow)");
}

namespace {

// Together these ask for 300 / 16 = 18 frames, by integer division, besides the 300 ms.
constexpr qint64 settleMs = 300;
constexpr qint64 frameMs = 16;

// One scene in an offscreen window of its own: the item is built, sized by `size` from its
// implicit size, shown, given 0.3 s for its first updates and staged actions, and grabbed.
bool render(QQmlEngine& engine, const QByteArray& qml, const QVariantMap& properties,
            const std::function<QSize(QQuickItem&)>& size, const QString& file)
{
    QQuickWindow window;
    window.setColor(Qt::black);
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/snapshot/Scene.qml")));
    // Errors in the scene's text or its imports show up here, before anything is created.
    if (!component.isReady()) {
        std::fprintf(stderr, "snapshot: %s\n", qPrintable(component.errorString()));
        return false;
    }
    // The scenes declare required properties, which must be given at creation; setting them
    // afterwards would be too late. made owns the item throughout, as setParentItem() below sets
    // only the visual parent.
    std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) {
        std::fprintf(stderr, "snapshot: %s\n", qPrintable(component.errorString()));
        return false;
    }
    // Called after creation because the callback may read sizes that the finished item reports, as
    // the desk widget's does.
    const QSize s = size(*item);
    window.resize(s);
    item->setParentItem(window.contentItem());
    item->setSize(s);
    window.show();
    // 0.3 s for timers (staged actions) and 0.3 s of frames for animations (a sheet fading
    // in): animations step with each frame drawn, and a frame with blurs takes long without a
    // graphics card, so frames are drawn one after the other until both have passed.
    int frames = 0;
    // Asking for an update after each swap keeps frames coming even when nothing in the scene
    // changes; otherwise a still scene might never reach the frame count below.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        ++frames;
        window.update();
    });
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer settled;
    settled.setInterval(10);
    // Checked every 10 ms. With frames of 100 ms each, the 18 frames take about 1.8 s, so the
    // count decides; with fast frames the 300 ms do. After 20 s the wait ends regardless, and
    // whatever is drawn by then is grabbed.
    QObject::connect(&settled, &QTimer::timeout, &loop, [&] {
        if ((clock.elapsed() >= settleMs && frames >= settleMs / frameMs) || clock.elapsed() > 20000)
            loop.quit();
    });
    settled.start();
    loop.exec();
    QImage image = window.grabWindow();
    window.hide();
    // A scene that paints only a part of its stage names that part ("painted"); the rest of
    // the picture is transparent (offscreen pictures come without an alpha channel).
    if (const QRectF painted = item->property("painted").toRectF(); !image.isNull() && painted.isValid()) {
        // Scenes without a painted property give an invalid rectangle and skip this block, so
        // their picture is saved whole.
        QImage stage(image.size(), QImage::Format_ARGB32_Premultiplied);
        stage.fill(Qt::transparent);
        // painted is in item units and the image in pixels, hence the device pixel ratio.
        // Fractions are widened to whole pixels: at ratio 1, an area from 109.5 to 410.5 covers
        // pixels 109 up to 411, so no edge is cut off.
        const QRect part = QRectF(painted.topLeft() * image.devicePixelRatio(),
                                  painted.size() * image.devicePixelRatio()).toAlignedRect();
        // The painter is a temporary that ends with this statement, so drawing is finished before
        // stage is assigned to image.
        QPainter(&stage).drawImage(part.topLeft(), image, part);
        image = stage;
    }
    // The item goes while the window and the objects given as its properties still exist; the
    // caller's models may be destroyed as soon as this function returns.
    made.reset();
    if (image.isNull() || !image.save(file, "PNG")) {
        std::fprintf(stderr, "snapshot: could not write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

// The property names must match the keys of the map that run() builds for panel shots. shade is
// the grey level behind the panel, 0.82 for light shots and 0.25 for dark ones.
const QByteArray panelScene = R"(
import QtQuick
import Moxiwell.App.Settings
import Moxiwell.App.Window
import Moxiwell.Panel.Root
Rectangle {
    id: scene
    required property Store store
    required property PanelState state
    required property AppSettings settings
    required property Staging staging
    required property WorldModel world
    required property real shade
    color: Qt.rgba(scene.shade, scene.shade, scene.shade, 1)
    PanelRoot {
        store: scene.store
        state: scene.state
        settings: scene.settings
        staging: scene.staging
        world: scene.world
    }
}
)";

// The fitting properties pass the card's implicit size out to the root item, where the size
// callback in run() reads them by name.
const QByteArray deskScene = R"(
import QtQuick
import Moxiwell.App.Window
import Moxiwell.World.Desk
Rectangle {
    id: scene
    required property Store store
    required property string taskId
    required property bool expanded
    readonly property real fittingWidth: card.implicitWidth
    readonly property real fittingHeight: card.implicitHeight
    color: Qt.rgba(0.35, 0.35, 0.35, 1)
    DeskWidgetView {
        id: card
        store: scene.store
        taskId: scene.taskId
        startExpanded: scene.expanded
        width: implicitWidth
        height: implicitHeight
    }
}
)";

} // namespace

int run(const QString& folder)
{
    // An empty path would be the current folder: it names no folder, so it is refused.
    if (folder.isEmpty()) {
        std::fprintf(stderr, "snapshot: no folder given\n");
        return 1;
    }
    // A relative folder is resolved against the current one; an absolute path stays as it is.
    const QDir dir(QDir::current().absoluteFilePath(folder));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "snapshot: could not create the folder %s\n", qPrintable(dir.path()));
        return 1;
    }
    // The settings of this run live in a throwaway file, never in the user's.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "snapshot: no temporary folder\n");
        return 1;
    }
    // Declared after scratch and so destroyed before it: the settings file is closed while its
    // folder still exists.
    QSettings defaults(scratch.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);

    const Calendar calendar;
    // The clock is read once and passed to the store, the staging and the date models, so a run
    // that crosses midnight still shows one consistent day.
    const qint64 now = nowMs();
    // chooseRenderer() has to run before render() creates the first window, because Qt Quick's
    // graphics API cannot be changed after that.
    std::fprintf(stderr, "snapshot: rendered with %s\n", qPrintable(chooseRenderer()));
    const std::unique_ptr<Store> store = demoStore(now, calendar);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml")); // Qt 6.4 does not add it itself
    Staging staging;

    ScreenInfo screen{.frame = QRectF(0, 0, 1440, 900), .visibleFrame = QRectF(0, 0, 1440, 875)};
    PanelState state(screen, now);
    PanelGeometry geometry;
    geometry.topInset = 38;
    geometry.notchWidth = 186;
    geometry.screenSize = QSizeF(1440, 900);
    geometry.wide = false;
    state.setGeometry(geometry);
    state.setIsOpen(true);

    const auto file = [&](const QString& name) {
        return dir.filePath(name + QStringLiteral(".png"));
    };

    // Keeps an unset variable, which means every shot, apart from one set to an empty list, which
    // means none.
    const std::optional<QString> shotsVariable =
        qEnvironmentVariableIsSet("SHOTS") ? std::optional(qEnvironmentVariable("SHOTS"))
                                           : std::nullopt;
    for (const PanelShot& shot : chosenShots(shotsVariable)) {
        stage(shot, *store, state, staging, now, calendar);
        // The theme goes to two places: this stored setting, written before AppSettings is built,
        // and the shared Palette instance, which outlives the shot.
        defaults.setValue(QStringLiteral("lightTheme"), shot.light);
        AppSettings::Services services;
        services.defaults = &defaults;
        // The settings of the snapshot mode ask no notification service: its state stays
        // unknown, as on a first start.
        services.arguments = {QStringLiteral("--snapshot")};
        services.loginItem = Autostart(scratch.filePath(QStringLiteral("autostart")),
                                       QStringLiteral("moxiwell.desktop"),
                                       QCoreApplication::applicationFilePath());
        AppSettings settings(std::move(services));
        Palette::instance()->setLight(shot.light);
        WorldModel world(store.get());
        // Read after stage(), which sets both flags: "world-open" and "wide-calendar" get the full
        // 1440 × 900, the others 1264 × 652.
        const QSize size = state.worldOpen() || state.geometry().wide ? QSize(1440, 900)
                                                                      : QSize(1264, 652);
        // The scene receives bare pointers to objects of this loop pass. That works because
        // render() destroys the scene before it returns.
        const QVariantMap properties{
            {QStringLiteral("store"), QVariant::fromValue(store.get())},
            {QStringLiteral("state"), QVariant::fromValue(&state)},
            {QStringLiteral("settings"), QVariant::fromValue(&settings)},
            {QStringLiteral("staging"), QVariant::fromValue(&staging)},
            {QStringLiteral("world"), QVariant::fromValue(&world)},
            {QStringLiteral("shade"), shot.light ? 0.82 : 0.25}};
        // The first failure ends the whole run with status 1; pictures already written stay in the
        // folder.
        if (!render(engine, panelScene, properties, [size](QQuickItem&) { return size; },
                    file(shot.name)))
            return 1;
    }
    // Clears what the last panel shot left behind. The full list ends with a light shot, so
    // without this the desk and date pictures would be drawn with the light palette.
    staging.reset();
    Palette::instance()->setLight(false);

    struct DeskShot {
        const char* name;
        const char* prefix;
        bool expanded;
    };
    const DeskShot deskShots[] = {{"desk-widget", "Звіт", false},
                                  {"desk-widget-open", "Звіт", true},
                                  {"desk-widget-plain", "Інтервальне", false}};
    for (const DeskShot& shot : deskShots) {
        const TaskItem* task = taskStartingWith(QString::fromUtf8(shot.prefix), *store);
        // A missing task skips its picture without failing the run.
        if (!task)
            continue;
        // The width follows the card, cut to whole pixels, while the height is fixed at 470 or
        // 300. The card's own height serves only as a check: at 10 or less the measured size is
        // not used, and 340 × 300 stands in for it.
        const auto sized = [expanded = shot.expanded](QQuickItem& scene) {
            const double w = scene.property("fittingWidth").toDouble();
            const double h = scene.property("fittingHeight").toDouble();
            if (h > 10)
                return QSize(int(w), expanded ? 470 : 300);
            return QSize(340, 300);
        };
        if (!render(engine, deskScene,
                    {{QStringLiteral("store"), QVariant::fromValue(store.get())},
                     {QStringLiteral("taskId"), task->id},
                     {QStringLiteral("expanded"), shot.expanded}},
                    sized, file(QString::fromUtf8(shot.name))))
            return 1;
    }

    const qint64 due = calendar.setTime(calendar.startOfDay(now), 18, 30);
    struct DateShot {
        const char* name;
        Due due;
        double margin;
    };
    // The second shot has no due and shows the dropdown with nothing chosen.
    const DateShot dateShots[] = {{"date-dropdown", due, 2},
                                  {"date-dropdown-empty", std::nullopt, 28}};
    for (const DateShot& shot : dateShots) {
        // Each shot gets a fresh model, so no choice carries over. Its clock is pinned before
        // begin(), which keeps it on the same moment as the other scenes.
        DatePopModel pop;
        pop.setClock([now] { return now; }, calendar);
        pop.begin(shot.due);
        if (!render(engine, dateScene(),
                    {{QStringLiteral("pop"), QVariant::fromValue(&pop)},
                     {QStringLiteral("margin"), shot.margin}},
                    [](QQuickItem&) { return QSize(520, 420); }, file(QString::fromUtf8(shot.name))))
            return 1;
    }

    // Messages about progress and errors go to stderr, so stdout carries this one line, and only
    // when every render succeeded.
    std::printf("Snapshots in %s\n", qPrintable(dir.path()));
    std::fflush(stdout);
    return 0;
}

} // namespace moxiwell::snapshot
