// Carries the page's posts (messages.js) to the web channel's "orbel" object. It runs in a
// script world of its own, where the page cannot reach the channel or change what this script
// sees, and only in documents of our page (origin orbel://world): any other document shown in
// the view (the engine's error page after a missing file, whose address still reads orbel://)
// is not heard. Posts made before the channel is up are kept and delivered in order, then
// every later post goes straight through.
(function () {
    "use strict";
    if (location.origin !== "orbel://world" || typeof qt === "undefined" || !qt.webChannelTransport)
        return;
    var kept = [];
    var channelObject = null;
    document.addEventListener("orbel-message", function (event) {
        if (typeof event.detail !== "string")
            return;
        var body;
        try {
            body = JSON.parse(event.detail);
        } catch (e) {
            return;
        }
        if (channelObject)
            channelObject.post(body);
        else
            kept.push(body);
    });
    new QWebChannel(qt.webChannelTransport, function (channel) {
        channelObject = channel.objects.orbel;
        var waiting = kept;
        kept = [];
        waiting.forEach(function (body) { channelObject.post(body); });
    });
})();
