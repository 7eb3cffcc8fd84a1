import QtQuick
import Moxiwell.App.Entry

// Loaded by the module's smoke test: proves the module, its singletons and offscreen
// rendering work.
Rectangle {
    id: root
    width: 64
    height: 32
    color: "#3B82F6"
    property string label: AppInfo.name
}
