// Gives the page window.webkit.messageHandlers.orbel.postMessage(body), carried by the web
// channel's "orbel" object. Posts made before the channel is up are kept and delivered in
// order, then every later post goes straight through.
(function () {
    "use strict";
    var kept = [];
    var channelObject = null;
    function postMessage(body) {
        if (channelObject)
            channelObject.post(body);
        else
            kept.push(body);
    }
    var handlers = Object.freeze({ orbel: Object.freeze({ postMessage: postMessage }) });
    Object.defineProperty(window, "webkit", { value: Object.freeze({ messageHandlers: handlers }) });
    if (typeof qt === "undefined" || !qt.webChannelTransport)
        return;
    new QWebChannel(qt.webChannelTransport, function (channel) {
        channelObject = channel.objects.orbel;
        var waiting = kept;
        kept = [];
        waiting.forEach(function (body) { channelObject.post(body); });
    });
})();
