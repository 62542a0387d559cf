// The History tab: what Velto generated, newest first, 20 entries at a time; the program loads
// older ones from the server when the tab asks past what it holds.
import { button, el, emptyState, errorState, formatDateTime, loadingState, shortened } from './ui.js';

const PAGE_SIZE = 20;
// A prompt in the list shows this many characters; the whole of it when its entry is opened.
const PROMPT_SHOWN = 500;

export function createHistory(panel, bridge) {
  let entries = [];
  let total = 0;
  let hasMore = false;
  let status = 'idle';  // idle, loading, ready, error (of the first page)
  let error = '';
  let loadingMore = false;
  let moreError = '';

  const body = el('div', { class: 'history-body' });
  const count = el('span', { class: 'history-count' });
  panel.append(el('div', { class: 'history' },
    el('div', { class: 'pane-header' }, el('h2', { text: 'History' }), count),
    body));

  function entryView(entry) {
    const promptText = typeof entry.veltoInput === 'string' ? entry.veltoInput : '';
    const shortPrompt = shortened(promptText, PROMPT_SHOWN);
    const prompt = el('p', { class: 'history-prompt', text: shortPrompt });
    const generated = el('p', { class: 'history-generated clamped', text: entry.generatedText ?? '' });
    const toggle = button('Show more', () => {
      const expanded = generated.classList.toggle('clamped') === false;
      prompt.textContent = expanded ? promptText : shortPrompt;
      toggle.textContent = expanded ? 'Show less' : 'Show more';
      toggle.setAttribute('aria-expanded', String(expanded));
    }, { kind: 'link', 'aria-expanded': 'false' });
    // Only long texts get the toggle (decided once the entry is laid out).
    requestAnimationFrame(() => {
      toggle.hidden = shortPrompt === promptText &&
                      generated.scrollHeight <= generated.clientHeight + 1;
    });
    return el('li', { class: 'history-entry' },
      el('time', { class: 'history-date', datetime: entry.dateGenerated ?? '',
                   text: formatDateTime(entry.dateGenerated) }),
      prompt, generated, toggle);
  }

  function render() {
    count.textContent = status === 'ready' && entries.length
      ? `${entries.length} ${entries.length === 1 ? 'entry' : 'entries'}` : '';
    if (status === 'loading' || status === 'idle') {
      body.replaceChildren(loadingState());
      return;
    }
    if (status === 'error') {
      body.replaceChildren(errorState(error, () => load(true)));
      return;
    }
    if (entries.length === 0) {
      body.replaceChildren(emptyState('Nothing generated yet.', 'Refresh', () => load(true)));
      return;
    }
    const list = el('ul', { class: 'history-list', 'aria-label': 'History' }, entries.map(entryView));
    const footer = el('div', { class: 'history-footer' });
    // Older entries are held by the program, or still on the server (it loads them when asked).
    if (entries.length < total || hasMore) {
      if (moreError) {
        footer.append(errorState(moreError, () => load(false)));
      } else {
        footer.append(loadingMore ? loadingState()
                                  : button('Show older entries', () => load(false)));
      }
    }
    body.replaceChildren(list, footer);
  }

  async function load(first) {
    if (first) {
      status = 'loading';
    } else {
      if (loadingMore) return;
      loadingMore = true;
    }
    moreError = '';
    const focusFooter = !first && body.querySelector('.history-footer')?.contains(document.activeElement);
    const scroll = body.scrollTop;
    render();
    try {
      const page = await bridge.request('history.getHistory',
                                        { offset: first ? 0 : entries.length, limit: PAGE_SIZE });
      const received = Array.isArray(page?.entries) ? page.entries : [];
      if (first) entries = [];
      const held = new Set(entries.map((entry) => entry.id));
      const before = entries.length;
      for (const entry of received) {
        if (!held.has(entry.id)) entries.push(entry);
      }
      total = Number(page?.total) || 0;
      hasMore = page?.hasMore === true;
      status = 'ready';
      // The program could not load the next page: it answers with what it holds.
      if (!first && entries.length === before && (entries.length < total || hasMore)) {
        moreError = "Couldn't load older entries.";
      }
    } catch (failure) {
      if (first) {
        status = 'error';
        error = failure.message;
      } else {
        moreError = failure.message;
      }
    }
    loadingMore = false;
    render();
    body.scrollTop = scroll;
    if (focusFooter) {
      const next = body.querySelector('.history-footer button') ?? body.querySelector('.history-list');
      next.tabIndex = next.tabIndex < 0 ? -1 : next.tabIndex;
      next.focus();
    }
  }

  return {
    // Each visit starts from the newest entries: the program may hold more than last time.
    show() {
      if (status !== 'loading') load(true);
    },
    hide() {},
  };
}
