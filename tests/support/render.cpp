/*
 * Builds a QML scene inside a quick window, waits for its frames and turns it into images or item
 * lookups. Both loaders end in adopt(), which makes the created object the window's content and
 * stores it as the root that grabbing, searching and measuring start from. Before a load succeeds,
 * those return null or empty results. A load does not delete an earlier root, so a view is meant
 * to hold one scene.
 */
#include "support/render.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace moxiwell::test {

QString shotsDir()
{
    QString dir = qEnvironmentVariable("MOXIWELL_SHOTS_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(MOXIWELL_DEFAULT_SHOTS_DIR);
    QDir().mkpath(dir);
    return dir;
}

OffscreenView::OffscreenView(QSize size)
    : engine_(std::make_unique<QQmlEngine>()), window_(std::make_unique<QQuickWindow>())
{
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml")); // Qt 6.4 does not add it itself
    window_->resize(size);
    window_->setColor(Qt::transparent);
}

OffscreenView::~OffscreenView()
{
    // setParentItem() gives a visual parent, not ownership, so the root is deleted here by hand.
    // Members are destroyed after this body, so the window and engine still exist while the scene
    // goes.
    delete root_;
    root_ = nullptr;
}

QQuickItem* OffscreenView::adopt(QObject* object)
{
    // A null object also ends here: the cast gives null and deleting null does nothing, so the
    // loaders can pass on a failed creation. An object that is not an item is deleted, as nothing
    // else would own it.
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        return nullptr;
    }
    root_ = item;
    item->setParentItem(window_->contentItem());
    return item;
}

QQuickItem* OffscreenView::load(const QByteArray& qml, const QVariantMap& properties)
{
    QQmlComponent component(engine_.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Scene.qml")));
    // Qt 6.4 crashes creating a component that failed to load: report its errors instead.
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    if (!object)
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return adopt(object);
}

QQuickItem* OffscreenView::loadUrl(const QUrl& url, const QVariantMap& properties)
{
    QQmlComponent component(engine_.get(), url);
    QObject* object = component.createWithInitialProperties(properties);
    if (!object)
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return adopt(object);
}

bool OffscreenView::render()
{
    if (!window_->isVisible()) {
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            return false;
    }
    // The spy exists before update() asks for a frame, and its count is checked as well, so a swap
    // that comes before wait() starts listening is not lost.
    QSignalSpy swapped(window_.get(), &QQuickWindow::frameSwapped);
    window_->update();
    return swapped.wait(2000) || swapped.count() > 0;
}

QImage OffscreenView::grab()
{
    if (!root_)
        return {};
    // grabToImage keeps the alpha channel; grabWindow offscreen does not.
    QSharedPointer<QQuickItemGrabResult> result = root_->grabToImage();
    if (!result)
        return {};
    QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
    // The grab finishes asynchronously. An image that is already there needs no wait; after two
    // seconds without one the null image is returned, which writePng() reports as false.
    if (result->image().isNull())
        ready.wait(2000);
    return result->image();
}

bool OffscreenView::writePng(const QString& name)
{
    const QImage image = grab();
    return !image.isNull() && image.save(QDir(shotsDir()).filePath(name + QStringLiteral(".png")));
}

namespace {

void collect(QQuickItem* item, const QString& objectName, QList<QQuickItem*>& found)
{
    if (!item)
        return;
    if (item->objectName() == objectName)
        found.append(item);
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collect(child, objectName, found);
}

} // namespace

QQuickItem* OffscreenView::find(const QString& objectName) const
{
    if (QQuickItem* found = findItem(root_, objectName))
        return found;
    // An item can belong to the root as a QObject while its visual parent is elsewhere. This
    // second search finds it; findAll() walks the visual tree only.
    return root_ ? root_->findChild<QQuickItem*>(objectName) : nullptr;
}

QList<QQuickItem*> OffscreenView::findAll(const QString& objectName) const
{
    QList<QQuickItem*> found;
    collect(root_, objectName, found);
    return found;
}

QRectF OffscreenView::rectOf(const QQuickItem* item) const
{
    if (!item || !root_)
        return {};
    return item->mapRectToItem(root_, QRectF(0, 0, item->width(), item->height()));
}

QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace moxiwell::test
