// Tells the program when the assistant's chat changes while it is minimised, so the program can
// draw the user's eye to the assistant button. Reports are merged over 500 ms.
(function () {
    'use strict';

    function post(message) {
        try {
            if (window.chrome && window.chrome.webview && window.chrome.webview.postMessage)
                window.chrome.webview.postMessage(message);
        } catch (e) {
            // Nothing to do without the channel.
        }
    }

    function isVisible(element) {
        if (!element)
            return false;
        var style = window.getComputedStyle(element);
        return style.display !== 'none' && style.visibility !== 'hidden' && style.opacity !== '0';
    }

    function first(selectors) {
        for (var i = 0; i < selectors.length; ++i) {
            var element = document.querySelector(selectors[i]);
            if (element)
                return element;
        }
        return null;
    }

    var panelSelectors = [
        '.chatbox-panel', '.chat-panel', '[data-testid="chat-panel"]', '[role="dialog"][class*="chat"]',
        '.assistant'
    ];
    var panelFallbackSelectors = ['[class*="assistant"]', '.assistant-panel'];
    var launcherSelectors = [
        '.chat-launcher', '[data-testid="chat-launcher"]', 'button[aria-label*="open" i]',
        'button[title*="chat i" i]', '.chatbox-launcher'
    ];

    function isMinimized() {
        var panel = first(panelSelectors) || first(panelFallbackSelectors);
        var launcher = first(launcherSelectors);
        if (panel) {
            if (!isVisible(panel))
                return true;
            var box = panel.getBoundingClientRect();
            if (box.width < 12 || box.height < 12)
                return true;
            return false;
        }
        return !!launcher;
    }

    var count = 0;
    var scheduled = false;

    function report(reason) {
        post({
            type: 'botActivity',
            reason: reason || 'mutations',
            minimized: isMinimized(),
            count: count,
            ts: Date.now()
        });
        count = 0;
        scheduled = false;
    }

    function observe() {
        new MutationObserver(function (records) {
            count += records.length;
            if (!scheduled) {
                scheduled = true;
                setTimeout(function () { report('mutations'); }, 500);
            }
        }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    }

    function wrapNetwork() {
        if (window.fetch && !window.__quvarinFetchWrapped) {
            window.__quvarinFetchWrapped = true;
            var originalFetch = window.fetch;
            window.fetch = function () {
                var result = originalFetch.apply(this, arguments);
                var later = function () { setTimeout(function () { report('fetch'); }, 500); };
                result.then(later, later);
                return result;
            };
        }
        if (window.XMLHttpRequest && !window.__quvarinXhrWrapped) {
            window.__quvarinXhrWrapped = true;
            var proto = window.XMLHttpRequest.prototype;
            var originalSend = proto.send;
            proto.send = function () {
                this.addEventListener('loadend', function () {
                    setTimeout(function () { report('xhr'); }, 500);
                });
                return originalSend.apply(this, arguments);
            };
        }
    }

    observe();
    wrapNetwork();
    setTimeout(function () { report('ready'); }, 200);
})();
