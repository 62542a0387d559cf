// Small pieces every part of the page is built from. Text only ever reaches the DOM as text
// nodes (textContent), never as markup.

export function el(tag, props = {}, ...children) {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (value === undefined || value === null || value === false) continue;
    if (key === 'class') element.className = value;
    else if (key === 'text') element.textContent = value;
    else if (key.startsWith('on')) element.addEventListener(key.slice(2), value);
    else if (key === 'dataset') Object.assign(element.dataset, value);
    else if (key === 'value') element.value = value;
    else if (key in element && typeof value !== 'string') element[key] = value;
    else element.setAttribute(key, value === true ? '' : value);
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    element.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return element;
}

export function button(label, onClick, { kind = 'secondary', ...props } = {}) {
  return el('button', { type: 'button', class: `button ${kind}`, onclick: onClick, ...props }, label);
}

export function spinner() {
  return el('span', { class: 'spinner', 'aria-hidden': 'true' });
}

// The three states of a list that is not showing its items.
export function loadingState(label = 'Loading…') {
  return el('div', { class: 'state', role: 'status' }, spinner(), el('span', { text: label }));
}

export function emptyState(line, actionLabel, action) {
  return el('div', { class: 'state' }, el('p', { text: line }),
            actionLabel ? button(actionLabel, action, { kind: 'primary' }) : null);
}

export function errorState(message, retry) {
  return el('div', { class: 'state error', role: 'alert' },
            el('p', { text: message || 'Something went wrong.' }),
            button('Try again', retry));
}

// Asks in a modal dialog; resolves true when the user confirms. Escape or Cancel resolve false;
// either way the focus goes back where it was.
export function confirmDialog({ title, body, confirmLabel = 'Delete', destructive = true }) {
  return new Promise((resolve) => {
    const returnFocus = document.activeElement;
    const dialog = el('dialog', { class: 'dialog', 'aria-labelledby': 'dialog-title' });
    let answer = false;
    const cancel = button('Cancel', () => dialog.close());
    const confirm = button(confirmLabel, () => { answer = true; dialog.close(); },
                           { kind: destructive ? 'danger' : 'primary' });
    dialog.append(el('h2', { id: 'dialog-title', text: title }),
                  body ? el('p', { text: body }) : null,
                  el('div', { class: 'dialog-actions' }, cancel, confirm));
    dialog.addEventListener('close', () => {
      dialog.remove();
      if (returnFocus && returnFocus.isConnected) returnFocus.focus();
      resolve(answer);
    });
    document.body.append(dialog);
    dialog.showModal();
    cancel.focus();
  });
}

// A list whose rows take one Tab stop together: the arrows, Home and End move among the rows,
// Enter opens, F2 renames and Delete asks, each when the list was given that action.
export function keyboardList(list, { onOpen, onRename, onDelete } = {}) {
  const rows = () => [...list.querySelectorAll(':scope > [data-row]')];
  list.addEventListener('keydown', (event) => {
    const row = event.target.closest?.('[data-row]');
    if (!row || row.parentElement !== list || event.target !== row) return;
    const all = rows();
    const index = all.indexOf(row);
    let next = null;
    switch (event.key) {
      case 'ArrowDown': next = all[Math.min(all.length - 1, index + 1)]; break;
      case 'ArrowUp': next = all[Math.max(0, index - 1)]; break;
      case 'Home': next = all[0]; break;
      case 'End': next = all.at(-1); break;
      case 'Enter': if (onOpen) onOpen(row.dataset.row, row); break;
      case 'F2': if (onRename) onRename(row.dataset.row, row); break;
      case 'Delete': if (onDelete) onDelete(row.dataset.row, row); break;
      default: return;
    }
    event.preventDefault();
    if (next) focusRow(list, next);
  });
  list.addEventListener('focusin', (event) => {
    const row = event.target.closest?.('[data-row]');
    if (row && row.parentElement === list) rovingStop(list, row);
  });
}

function rovingStop(list, row) {
  for (const other of list.querySelectorAll(':scope > [data-row]')) {
    other.tabIndex = other === row ? 0 : -1;
  }
}

export function focusRow(list, row) {
  rovingStop(list, row);
  row.focus();
  row.scrollIntoView({ block: 'nearest' });
}

// After the rows were made again: one of them (the current one, else the first) is the stop.
export function settleRovingStop(list, currentId) {
  const rows = [...list.querySelectorAll(':scope > [data-row]')];
  const current = rows.find((row) => row.dataset.row === currentId) ?? rows[0];
  if (current) rovingStop(list, current);
}

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// The text's first `limit` characters and "…", or the whole text when it is no longer. A
// character is one as the reader sees it: an emoji or a letter with its accents is never split.
export function shortened(text, limit) {
  if (text.length <= limit) return text;
  const kept = [];
  for (const { segment } of graphemes.segment(text)) {
    if (kept.length === limit) return `${kept.join('')}…`;
    kept.push(segment);
  }
  return text;
}

const dateFormat = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium' });
const dateTimeFormat = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });

export function formatDate(text) {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? '' : dateFormat.format(date);
}

export function formatDateTime(text) {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? '' : dateTimeFormat.format(date);
}

const NOTICE_MS = 5000;

// The notices float over the page, so that showing one never moves it, and above the action bars
// along its bottom edge, so that they cover none of their buttons.
function placeNotices() {
  const area = document.getElementById('notices');
  let bottom = 0;
  for (const bar of document.querySelectorAll('.pane-footer, .detail-actions')) {
    const bounds = bar.getBoundingClientRect();
    if (bounds.width > 0 && bounds.height > 0) bottom = Math.max(bottom, window.innerHeight - bounds.top);
  }
  area.style.bottom = `${Math.max(0, bottom)}px`;
}
window.addEventListener('resize', () => document.querySelector('.notice') && placeNotices());

// A passing message at the bottom of the window, with an optional action. Every notice, an error
// too, goes after NOTICE_MS; not while the pointer or the focus is on it (its action stays there
// to be clicked).
export function notify(message, { actionLabel, action, error = false } = {}) {
  const area = document.getElementById('notices');
  const notice = el('div', { class: `notice${error ? ' error' : ''}`, role: error ? 'alert' : 'status' },
                    el('span', { text: message }));
  let timer = null;
  const dismiss = () => {
    clearTimeout(timer);
    notice.remove();
  };
  const hold = () => clearTimeout(timer);
  const release = () => {
    clearTimeout(timer);
    timer = setTimeout(dismiss, NOTICE_MS);
  };
  notice.addEventListener('pointerenter', hold);
  notice.addEventListener('focusin', hold);
  notice.addEventListener('pointerleave', () => notice.contains(document.activeElement) || release());
  notice.addEventListener('focusout', (event) => {
    if (!notice.contains(event.relatedTarget) && !notice.matches(':hover')) release();
  });
  if (actionLabel) notice.append(button(actionLabel, () => { dismiss(); action(); }, { kind: 'link' }));
  notice.append(button('Dismiss', dismiss, { kind: 'link', 'aria-label': 'Dismiss' }));
  placeNotices();
  area.append(notice);
  release();
  return dismiss;
}
