// A page that only says it is there, so the bridge's own messages are all a test sees.
window.webkit.messageHandlers.veltoBridge.postMessage({ type: 'reactReady' });
