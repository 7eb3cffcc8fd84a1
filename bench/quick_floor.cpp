// The least any Qt Quick window costs on this machine, for bench/footprint.sh to print beside
// the program: a transparent window of the panel's size with one rounded card and one line of
// text, on the render loop the program picks, shown at once. Its start and PSS are the floor
// under the program's own figures (the OpenGL driver, Qt's libraries, the QML engine).
#include "platform/render_loop.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    moxiwell::chooseRenderLoop();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Window {
    width: 1264; height: 652; color: "transparent"; visible: true
    Rectangle {
        anchors.fill: parent; anchors.margins: 16; radius: 24; color: "#f2f2f2"
        Text { anchors.centerIn: parent; text: "Завдання на сьогодні"; font.pixelSize: 15 }
    }
})", QUrl());
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        qWarning().noquote() << component.errorString();
        return 1;
    }
    return app.exec();
}
