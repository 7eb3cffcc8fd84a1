#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include "app/window/staging.h"
#include "model/store.h"
#include <gtest/gtest.h>

TEST(QmlModule, LoadsWithItsSingletons)
{
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Moxiwell/App/Entry/Smoke.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("label").toString(), "Moxiwell");
}

// Views take the store and the staging values as typed properties handed down by the root
// (and read the store's records through their view-models).
TEST(QmlModule, ViewsTakeTheStoreAndTheStagingValues)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Moxiwell.App.Window
        QtObject {
            required property Store store
            required property Staging staging
            property bool hasStore: store !== null
            property bool compose: staging.snapshotCompose
        })",
                      QUrl("qrc:/test/Typed.qml"));
    moxiwell::Store store(QStringLiteral(":memory:"));
    moxiwell::Staging staging;
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"store", QVariant::fromValue(&store)}, {"staging", QVariant::fromValue(&staging)}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_TRUE(root->property("hasStore").toBool());
    staging.setSnapshotCompose(true);
    EXPECT_TRUE(root->property("compose").toBool());
}

// Every invokable method of the module's types can be called from QML: QML refuses a method
// that the meta-object registers as private or protected, as moc does for an invokable that
// follows an access label of a nested class. The types are those moc lists for the build's
// QML modules; each one's compiled meta-object is what QML sees.
TEST(QmlModule, EveryInvokableIsCallableFromQml)
{
    QQmlEngine engine; // the modules' types are registered on their first import
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/qt/qml/Moxiwell/App/Entry/Smoke.qml")));
    std::unique_ptr<QObject> smoke(component.create());
    ASSERT_TRUE(smoke) << component.errorString().toStdString();

    int invokables = 0;
    QDirIterator files(QStringLiteral(MOXIWELL_META_TYPES_DIR), {QStringLiteral("*metatypes.json")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        for (const QJsonValue header : QJsonDocument::fromJson(file.readAll()).array()) {
            for (const QJsonValue type : header[QStringLiteral("classes")].toArray()) {
                const QString name = type[QStringLiteral("qualifiedClassName")].toString();
                const QMetaObject* meta =
                    QMetaType::fromName((name + QLatin1Char('*')).toUtf8()).metaObject();
                for (const QJsonValue method : type[QStringLiteral("methods")].toArray()) {
                    const QString signature = name + QStringLiteral("::")
                                              + method[QStringLiteral("name")].toString();
                    SCOPED_TRACE(signature.toStdString());
                    ++invokables;
                    EXPECT_EQ(method[QStringLiteral("access")].toString(), "public");
                    if (!meta)
                        continue;
                    const QByteArray wanted = method[QStringLiteral("name")].toString().toUtf8();
                    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                        const QMetaMethod m = meta->method(i);
                        if (m.name() == wanted) {
                            EXPECT_EQ(m.access(), QMetaMethod::Public);
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(invokables, 50) << "the module's types were not found under "
                              << MOXIWELL_META_TYPES_DIR;
}
