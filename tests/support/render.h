#pragma once
// Offscreen rendering for view tests: a QML scene in a window of its own on the offscreen
// platform, its items looked up by objectName, and its picture written to a PNG that a
// person looks at (MOXIWELL_SHOTS_DIR, default build/shots).

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace moxiwell::test {

class OffscreenView {
public:
    // A window of the given size; the engine imports the Moxiwell module.
    explicit OffscreenView(QSize size = QSize(800, 600));
    ~OffscreenView();

    QQmlEngine& engine() { return *engine_; }
    QQuickWindow& window() { return *window_; }

    // Creates the scene from QML text (imports included) or from a file of the module
    // (e.g. "qrc:/qt/qml/Moxiwell/Panel/Root/PanelRoot.qml"), with initial properties, as the window's
    // content. Returns the root item, or null after printing the component's errors.
    QQuickItem* load(const QByteArray& qml, const QVariantMap& properties = {});
    QQuickItem* loadUrl(const QUrl& url, const QVariantMap& properties = {});

    // Shows the window and waits until a frame was rendered; renders again after changes.
    bool render();

    // The scene's picture, alpha kept, after render().
    QImage grab();

    // Writes grab() to <shots dir>/<name>.png; false when it could not be written.
    bool writePng(const QString& name);

    QQuickItem* root() const { return root_; }
    // The first item (depth first, through the visual item tree, so delegates of repeaters
    // and views count) with that objectName, and all of them in tree order.
    QQuickItem* find(const QString& objectName) const;
    QList<QQuickItem*> findAll(const QString& objectName) const;

    // An item's rectangle in the root's coordinates.
    QRectF rectOf(const QQuickItem* item) const;

private:
    QQuickItem* adopt(QObject* object);

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* root_ = nullptr;
};

// The first item with that objectName at or under `from` (depth first, through the visual
// item tree, so a Repeater's rows count), or null.
QQuickItem* findItem(QQuickItem* from, const QString& name);

// The folder that view tests write their PNGs into (created on demand).
QString shotsDir();

} // namespace moxiwell::test
