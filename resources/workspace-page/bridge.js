// The page's end of the bridge to the program: requests with string ids ("r1", "r2", …), one
// promise each, settled by the reply or error reply with that id (or after 90 s without one),
// and subscriptions to the program's events. Only messages the program evaluates in this
// window count; a message from any other source is not an answer.

export const ANSWER_TIMEOUT_MS = 90_000;

export class BridgeError extends Error {
  constructor(code, message) {
    super(message);
    this.name = 'BridgeError';
    this.code = code;
  }
}

function postToProgram(message) {
  window.webkit.messageHandlers.veltoBridge.postMessage(message);
}

export function createBridge({ target = window, send = postToProgram,
                               timeoutMs = ANSWER_TIMEOUT_MS } = {}) {
  let lastId = 0;
  const pending = new Map();
  const listeners = new Map();

  function settle(message) {
    const request = pending.get(message.id);
    if (!request) return;
    pending.delete(message.id);
    clearTimeout(request.timer);
    if (message.error !== undefined) {
      const error = message.error && typeof message.error === 'object' ? message.error : {};
      request.reject(new BridgeError(String(error.code ?? 'UNKNOWN'),
                                     String(error.message ?? 'Something went wrong.')));
    } else {
      request.resolve(message.result === undefined ? null : message.result);
    }
  }

  target.addEventListener('message', (event) => {
    if (event.source !== target) return;
    const message = event.data;
    if (!message || typeof message !== 'object') return;
    if (typeof message.id === 'string' && ('result' in message || 'error' in message)) {
      settle(message);
    } else if (typeof message.type === 'string') {
      for (const listener of [...(listeners.get(message.type) ?? [])]) {
        try {
          listener(message.payload ?? null);
        } catch (error) {
          console.error(error);
        }
      }
    }
  });

  return {
    request(method, params) {
      const id = `r${++lastId}`;
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          pending.delete(id);
          reject(new BridgeError('TIMEOUT', 'Velto did not answer.'));
        }, timeoutMs);
        pending.set(id, { resolve, reject, timer });
        const message = { method, id };
        if (params !== undefined) message.params = params;
        try {
          send(message);
        } catch {
          pending.delete(id);
          clearTimeout(timer);
          reject(new BridgeError('UNREACHABLE', 'Velto did not answer.'));
        }
      });
    },
    // Calls the listener with each event's payload; the returned function unsubscribes.
    on(type, listener) {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type).add(listener);
      return () => listeners.get(type).delete(listener);
    },
    ready() {
      send({ type: 'reactReady' });
    },
  };
}
