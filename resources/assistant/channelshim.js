// Gives the page the posting call it expects, window.chrome.webview.postMessage(value), over Qt's
// web channel: every value goes to the program as its JSON text, and values posted before the
// channel is up wait in a queue.
(function () {
    'use strict';
    if (window.chrome && window.chrome.webview && window.chrome.webview.quvarinShim)
        return;

    var queue = [];
    var bridge = null;

    function send(text) {
        try {
            bridge.postMessage(text);
        } catch (e) {
            // The program went away; nothing to tell the page.
        }
    }

    function postMessage(value) {
        var text;
        try {
            text = JSON.stringify(value);
        } catch (e) {
            return;
        }
        if (typeof text !== 'string')
            return;
        if (bridge)
            send(text);
        else
            queue.push(text);
    }

    function connect(triesLeft) {
        if (window.qt && window.qt.webChannelTransport && typeof QWebChannel === 'function') {
            new QWebChannel(window.qt.webChannelTransport, function (channel) {
                bridge = channel.objects.quvarinBridge || null;
                if (!bridge)
                    return;
                var waiting = queue;
                queue = [];
                waiting.forEach(send);
            });
        } else if (triesLeft > 0) {
            setTimeout(function () { connect(triesLeft - 1); }, 50);
        }
    }

    window.chrome = window.chrome || {};
    window.chrome.webview = { postMessage: postMessage, quvarinShim: true };
    connect(200);
})();
