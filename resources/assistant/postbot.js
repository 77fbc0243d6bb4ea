// window.postBot(t): the assistant page hands an answer to the program.
window.postBot = function (t) {
    try {
        window.chrome.webview.postMessage({ type: 'botAnswer', text: String(t) });
    } catch (e) {
        // No channel: the answer is dropped.
    }
};
console.log('[wv2] postBot ready');
