// The document editor: one library document at a time, edited in place and saved one second
// after the last change and whenever it is left. A save that fails is tried again on its own,
// after growing pauses and at once when the backend answers again. A document it cannot edit
// without losing something is shown read-only.
import { documentText, isEditable, readDocument, renderDocument, sameJson } from './content.js';
import { button, el, errorState, loadingState, notify } from './ui.js';

const SAVE_DELAY_MS = 1000;
const FIRST_RETRY_MS = 2000;
const LONGEST_RETRY_MS = 60_000;
const READ_ONLY_NOTICE =
  "This document uses formatting the workspace can't edit yet. It's shown read-only so nothing is lost.";

const BLOCK_FORMATS = [
  ['p', 'Paragraph'], ['h1', 'Heading 1'], ['h2', 'Heading 2'], ['h3', 'Heading 3'],
];

export function documentName(record) {
  return (typeof record?.name === 'string' && record.name.trim()) || 'Untitled';
}

// container: where the editor lives. library: { folders(), onSaved(record), onMove(record,
// folderId), onDelete(record), onBack() }.
export function createEditor(container, bridge, library) {
  let session = null;
  // Documents left with a change not yet saved: their save is under way or failed.
  const unsavedLeft = new Set();
  // Documents whose last save failed, each with its retry due.
  const failing = new Set();

  const title = el('h2', { class: 'editor-title' });
  const status = el('span', { class: 'save-status', role: 'status', 'aria-live': 'polite' });
  const folderSelect = el('select', { class: 'select', 'aria-label': 'Folder' });
  const deleteButton = button('Delete', () => session && library.onDelete(session.record),
                              { kind: 'secondary danger-text' });
  const back = button('‹ Documents', () => library.onBack(), { kind: 'link back-button' });
  const header = el('div', { class: 'editor-header' },
                    back, el('div', { class: 'editor-heading' }, title, status),
                    el('div', { class: 'editor-actions' }, folderSelect, deleteButton));

  const blockSelect = el('select', { class: 'select', 'aria-label': 'Text style' },
                         BLOCK_FORMATS.map(([value, label]) => el('option', { value, text: label })));
  const command = (name, value) => {
    content.focus();
    document.execCommand(name, false, value);
    updateToolbar();
  };
  const toolButton = (label, name, title) => {
    const element = button(label, () => command(name), { kind: 'tool', title, 'aria-label': title });
    // Keep the selection in the text while clicking.
    element.addEventListener('mousedown', (event) => event.preventDefault());
    return element;
  };
  const boldButton = toolButton('B', 'bold', 'Bold (Ctrl+B)');
  const italicButton = toolButton('I', 'italic', 'Italic (Ctrl+I)');
  boldButton.classList.add('tool-bold');
  italicButton.classList.add('tool-italic');
  const toolbar = el('div', { class: 'toolbar', role: 'toolbar', 'aria-label': 'Formatting' },
                     blockSelect, boldButton, italicButton,
                     toolButton('• List', 'insertUnorderedList', 'Bulleted list'),
                     toolButton('1. List', 'insertOrderedList', 'Numbered list'));
  blockSelect.addEventListener('change', () => command('formatBlock', blockSelect.value));

  const readOnlyNotice = el('p', { class: 'read-only-notice', role: 'note', text: READ_ONLY_NOTICE });
  const content = el('div', { class: 'editor-content', role: 'textbox', 'aria-multiline': 'true',
                              'aria-label': 'Document', spellcheck: 'true' });
  const scroller = el('div', { class: 'editor-scroll' }, content);
  const body = el('div', { class: 'editor-body' });
  const placeholder = el('div', { class: 'state' },
                         el('p', { text: 'Choose a document, or make a new one.' }));

  container.replaceChildren(placeholder);

  // Shows `node` under the header; a header already shown stays (and keeps the focus).
  function showUnderHeader(node) {
    if (header.parentElement !== container) {
      container.replaceChildren(header, node);
      return;
    }
    while (header.nextSibling) header.nextSibling.remove();
    while (header.previousSibling) header.previousSibling.remove();
    container.append(node);
  }

  function showStatus(state) {
    status.replaceChildren();
    status.classList.toggle('error', state === 'failed');
    if (state === 'saving') status.textContent = 'Saving…';
    else if (state === 'saved') status.textContent = 'Saved';
    else if (state === 'failed') {
      status.append(el('span', { text: "Couldn't save." }), ' ',
                    button('Retry', () => session && save(session), { kind: 'link' }));
    }
  }

  function updateEmptyHint() {
    content.classList.toggle('is-empty', content.textContent === '' && content.children.length <= 1 &&
                             content.querySelector('li') === null);
  }

  function updateToolbar() {
    if (!session?.editable || document.activeElement !== content) return;
    boldButton.setAttribute('aria-pressed', String(document.queryCommandState('bold')));
    italicButton.setAttribute('aria-pressed', String(document.queryCommandState('italic')));
    const block = String(document.queryCommandValue('formatBlock')).toLowerCase();
    blockSelect.value = BLOCK_FORMATS.some(([value]) => value === block) ? block : 'p';
  }
  document.addEventListener('selectionchange', updateToolbar);

  function fillFolders() {
    const current = session?.record.folderId ?? '';
    const folders = library.folders();
    folderSelect.replaceChildren(el('option', { value: '', text: 'All documents' }),
      ...folders.map((folder) => el('option', { value: folder.id, text: folder.name })));
    // A deleted folder's documents are in All documents.
    folderSelect.value = folders.some((folder) => folder.id === current) ? current : '';
  }
  folderSelect.addEventListener('change', () => {
    if (session) library.onMove(session.record, folderSelect.value || null);
  });

  // The next try of a failed save, after a pause twice the last (the first FIRST_RETRY_MS).
  function retryLater(target) {
    clearTimeout(target.retryTimer);
    target.retryPause = Math.min(target.retryPause ? target.retryPause * 2 : FIRST_RETRY_MS,
                                 LONGEST_RETRY_MS);
    target.retryTimer = setTimeout(() => save(target), target.retryPause);
    failing.add(target);
  }

  function stopRetrying(target) {
    clearTimeout(target.retryTimer);
    target.retryTimer = null;
    target.retryPause = 0;
    failing.delete(target);
    target.dismissNotice?.();
    target.dismissNotice = null;
  }

  bridge.on('BACKEND_ANSWERED_AGAIN', () => {
    for (const target of [...failing]) {
      if (!target.inFlight) save(target);
    }
  });

  // Saves what the session holds now; a change made while a save is under way is saved after it.
  function save(target) {
    clearTimeout(target.timer);
    target.timer = null;
    clearTimeout(target.retryTimer);
    target.retryTimer = null;
    if (target.inFlight) {
      target.again = true;
      return target.inFlight;
    }
    const contentJson = contentOf(target);
    if (sameJson(contentJson, target.saved)) {
      unsavedLeft.delete(target);
      stopRetrying(target);
      if (target === session && target.changed) showStatus('saved');
      return Promise.resolve();
    }
    target.changed = true;
    if (target === session) showStatus('saving');
    target.inFlight = bridge.request('library.updateDocument',
                                     { id: target.record.id, contentJson })
      .then((record) => {
        target.saved = contentJson;
        stopRetrying(target);
        if (sameJson(contentOf(target), contentJson)) unsavedLeft.delete(target);
        if (record) {
          target.record = record;
          library.onSaved(record);
        }
        if (target === session) {
          title.textContent = documentName(target.record);
          if (!target.timer) showStatus('saved');
        }
      }, () => {
        if (target === session) {
          showStatus('failed');
        } else if (!target.dismissNotice) {
          // Once: the retries that follow say nothing new.
          target.dismissNotice = notify(`Couldn't save “${documentName(target.record)}”.`, {
            error: true, actionLabel: 'Retry', action: () => {
              target.dismissNotice = null;
              save(target);
            },
          });
        }
        target.again = false;
        if (!target.removed) retryLater(target);
      })
      .finally(() => {
        target.inFlight = null;
        if (target.again) {
          target.again = false;
          save(target);
        }
      });
    return target.inFlight;
  }

  function contentOf(target) {
    return target === session && target.attached ? readDocument(content) : target.pending;
  }

  // Saves every change not yet saved and waits for the answers, at most `limitMs`; gives what
  // is still unsaved then, as [{ name, text }].
  async function saveAll(limitMs) {
    const targets = [...unsavedLeft];
    if (session?.attached && session.editable) targets.push(session);
    let timedOut = false;
    const deadline = new Promise((resolve) => setTimeout(() => { timedOut = true; resolve(); }, limitMs));
    const settled = async () => {
      await Promise.all(targets.map((target) => save(target)));
      // A change made during a save is saved after it.
      while (!timedOut && targets.some((target) => target.inFlight)) {
        await Promise.all(targets.map((target) => target.inFlight));
      }
    };
    await Promise.race([settled(), deadline]);
    return targets.filter((target) => target.inFlight || !sameJson(contentOf(target), target.saved))
      .map((target) => ({ id: target.record.id, name: documentName(target.record),
                      text: documentText(contentOf(target)) }));
  }

  content.addEventListener('input', () => {
    if (!session?.editable) return;
    updateEmptyHint();
    clearTimeout(session.timer);
    const current = session;
    current.timer = setTimeout(() => save(current), SAVE_DELAY_MS);
    if (status.textContent === 'Saved') showStatus(null);
  });
  content.addEventListener('keydown', (event) => {
    if (!session?.editable || !(event.ctrlKey || event.metaKey) || event.altKey) return;
    const key = event.key.toLowerCase();
    if (key === 'b' || key === 'i') {
      event.preventDefault();
      command(key === 'b' ? 'bold' : 'italic');
    }
  });
  // Pasted and dropped content arrives as plain text: markup from elsewhere never enters. Line
  // ends of other systems (CRLF, a lone CR) become paragraph breaks, never a CR in the text.
  content.addEventListener('paste', (event) => {
    event.preventDefault();
    const text = (event.clipboardData?.getData('text/plain') ?? '').replace(/\r\n?/g, '\n');
    if (text) document.execCommand('insertText', false, text);
  });
  content.addEventListener('drop', (event) => event.preventDefault());

  function openLink(url) {
    bridge.request('app.openExternalUrl', url).catch((error) =>
      notify(`Couldn't open the link. ${error.message}`, { error: true }));
  }

  function show(record) {
    session.record = record;
    session.editable = isEditable(record.contentJson);
    session.saved = record.contentJson;
    session.attached = true;
    title.textContent = documentName(record);
    showStatus(null);
    fillFolders();
    renderDocument(record.contentJson, content, { onLink: openLink });
    content.contentEditable = session.editable ? 'true' : 'false';
    content.setAttribute('aria-readonly', String(!session.editable));
    toolbar.hidden = !session.editable;
    readOnlyNotice.hidden = session.editable;
    updateEmptyHint();
    body.replaceChildren(toolbar, readOnlyNotice, scroller);
    showUnderHeader(body);
    scroller.scrollTop = 0;
  }

  function focusTitle() {
    title.tabIndex = -1;
    title.focus();
  }

  // The caret goes into the text; a document shown read-only has none, so its title takes the
  // focus in place of the row it was opened from.
  function takeFocus() {
    if (session.editable) content.focus();
    else focusTitle();
  }

  async function load(id, { focus }) {
    const mine = session;
    showUnderHeader(loadingState('Opening…'));
    title.textContent = '';
    showStatus(null);
    try {
      const record = await bridge.request('library.getDocument', { id });
      if (session !== mine) return;
      show(record);
      if (focus) takeFocus();
    } catch (error) {
      if (session !== mine) return;
      showUnderHeader(errorState(error.message, () => load(id, { focus })));
    }
  }

  return {
    get openId() { return session?.record.id ?? null; },
    // Opens the document (the list's record, fetched afresh); focus: put the caret in it.
    open(record, { focus = false } = {}) {
      if (session?.record.id === record.id) {
        if (focus) takeFocus();
        return;
      }
      this.leave();
      session = { record, saved: null, timer: null, inFlight: null, again: false, changed: false,
                  editable: false, attached: false, retryTimer: null, retryPause: 0,
                  dismissNotice: null, removed: false };
      document.execCommand('defaultParagraphSeparator', false, 'p');
      load(record.id, { focus });
    },
    // Saves what changed and lets the document go.
    leave() {
      if (!session) return;
      const left = session;
      session = null;
      if (left.attached && left.editable) {
        left.pending = readDocument(content);
        left.attached = false;
        if (!sameJson(left.pending, left.saved)) unsavedLeft.add(left);
        save(left);
      }
      container.replaceChildren(placeholder);
    },
    // The open document was changed elsewhere (moved, renamed by its text) or removed.
    updated(record) {
      if (session?.record.id !== record.id) return;
      session.record = { ...session.record, ...record, contentJson: session.record.contentJson };
      title.textContent = documentName(session.record);
      fillFolders();
    },
    removed(id) {
      for (const left of unsavedLeft) {
        if (left.record.id === id) unsavedLeft.delete(left);
      }
      for (const target of [...failing]) {
        if (target.record.id === id) {
          target.removed = true;
          stopRetrying(target);
        }
      }
      if (session?.record.id !== id) return;
      session.removed = true;
      clearTimeout(session.timer);
      session = null;
      container.replaceChildren(placeholder);
    },
    foldersChanged: () => fillFolders(),
    saveAll,
    focusTitle,
  };
}
