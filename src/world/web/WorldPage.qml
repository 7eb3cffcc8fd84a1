import QtQuick
import QtWebEngine
import QtWebChannel
import Qt5Compat.GraphicalEffects

// The world page's web view: transparent, its bottom corners rounded 32 by a mask while it
// shows (its host not fully transparent), the page's messages through a web channel, pinch
// and rotate sent to the page, and the view's own zoom kept at 1.
Item {
    id: root

    required property WebEngineProfile pageProfile
    // Published to the page as "orbel": its post(body) takes the page's messages.
    required property QtObject channelObject
    // The document-creation script that gives the page window.webkit.messageHandlers.orbel.
    required property string shim
    // The document-creation script that carries the page's posts to the channel, in a script
    // world of its own (the channel's), for documents of our page only.
    required property string relay
    // Takes the gestures: gestureStarted(), gestureMoved(scale, rotationClockwise).
    required property QtObject gestures

    // A script's result, for runWithResult(script, token).
    signal answered(int token, var result)
    // The page's renderer process ended (WebEngineView.RenderProcessTerminationStatus).
    signal rendererEnded(int status, int exitCode)

    readonly property alias view: web

    function runWithResult(script, token) {
        web.runJavaScript(script, function(result) { root.answered(token, result); });
    }

    WebEngineView {
        id: web
        objectName: "worldPageView"
        anchors.fill: parent
        profile: root.pageProfile
        backgroundColor: "transparent"
        webChannel: WebChannel { id: channel }
        // The page's own world cannot reach the channel: only the relay can.
        webChannelWorld: WebEngineScript.ApplicationWorld
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: false
        settings.pluginsEnabled: false
        settings.focusOnNavigationEnabled: false
        settings.playbackRequiresUserGesture: false

        // No zoom of the view itself (Control+wheel, Control+plus): the page zooms its world.
        onZoomFactorChanged: if (zoomFactor !== 1) zoomFactor = 1
        // No menu of the browser's own (back, reload, view source) over the world.
        onContextMenuRequested: function(request) { request.accepted = true; }
        onRenderProcessTerminated: function(status, exitCode) { root.rendererEnded(status, exitCode); }

        layer.enabled: root.visible && (root.parent === null || root.parent.opacity > 0)
                       && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask { maskSource: mask }

        Component.onCompleted: {
            channel.registerObjects({ "orbel": root.channelObject });
            const relay = WebEngine.script();
            relay.name = "orbel-relay";
            relay.sourceCode = root.relay;
            relay.injectionPoint = WebEngineScript.DocumentCreation;
            relay.worldId = WebEngineScript.ApplicationWorld;
            userScripts.insert(relay);
            const shim = WebEngine.script();
            shim.name = "orbel-messages";
            shim.sourceCode = root.shim;
            shim.injectionPoint = WebEngineScript.DocumentCreation;
            shim.worldId = WebEngineScript.MainWorld;
            userScripts.insert(shim);
        }
    }

    // Square top corners, bottom corners rounded 32.
    Item {
        id: mask
        anchors.fill: parent
        visible: false
        Rectangle { anchors.fill: parent; radius: 32 }
        Rectangle { width: parent.width; height: Math.max(0, parent.height - 32) }
    }

    // Pinch and rotate over the whole view, taken before the view sees them; single clicks
    // and the wheel go through to the page.
    Item {
        anchors.fill: parent
        PinchHandler {
            target: null
            onActiveChanged: if (active) root.gestures.gestureStarted()
            onUpdated: root.gestures.gestureMoved(activeScale, rotation)
        }
    }
}
