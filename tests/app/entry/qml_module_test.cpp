#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include "app/entry/staging.h"
#include "model/store.h"
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(MoxiwellPlugin)

TEST(QmlModule, LoadsWithItsSingletons)
{
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Moxiwell/Smoke.qml")));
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
        import Moxiwell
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
