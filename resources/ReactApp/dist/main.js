// The workspace page's start: tell the program the page is there, so it sends the appearance.
window.webkit.messageHandlers.veltoBridge.postMessage({ type: 'reactReady' });
