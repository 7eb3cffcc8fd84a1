// Gives the page window.webkit.messageHandlers.orbel.postMessage(body), in the page's own
// script world. Each body goes as JSON text in an event on the document to the relay
// (relay.js), which runs in a world of its own beside the page's and alone reaches the web
// channel.
(function () {
    "use strict";
    function postMessage(body) {
        var text = JSON.stringify(body === undefined ? null : body);
        document.dispatchEvent(new CustomEvent("orbel-message", { detail: text }));
    }
    var handlers = Object.freeze({ orbel: Object.freeze({ postMessage: postMessage }) });
    Object.defineProperty(window, "webkit", { value: Object.freeze({ messageHandlers: handlers }) });
})();
