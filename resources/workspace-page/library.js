// The Library tab: folders, the documents of the chosen folder (searched and ordered), and the
// editor of the open document. Replies and the program's FOLDER_* and DOCUMENT_* events update
// the lists in place, one entry per id.
import { EMPTY_DOCUMENT } from './content.js';
import { createEditor, documentName } from './editor.js';
import {
  button, confirmDialog, el, emptyState, errorState, focusRow, formatDate, keyboardList,
  loadingState, notify, settleRovingStop,
} from './ui.js';

const ALL = 'all';
const SEARCH_DELAY_MS = 300;
const ORDERS = [['recent', 'Recent'], ['name', 'Name'], ['created', 'Created']];

// Most recently edited first; documents edited at the same time keep their places.
function byRecency(a, b) {
  return (Date.parse(b.updatedAt) || 0) - (Date.parse(a.updatedAt) || 0);
}

function upsert(list, record, { first = false } = {}) {
  const index = list.findIndex((item) => item.id === record.id);
  if (index >= 0) {
    list[index] = record;
    return false;
  }
  if (first) list.unshift(record); else list.push(record);
  return true;
}

export function createLibrary(panel, bridge) {
  const folders = { status: 'loading', items: [], error: '' };
  const documents = { status: 'loading', items: [], total: 0, error: '' };
  let selectedFolder = ALL;
  let search = '';
  let order = 'recent';
  let documentsRequest = 0;
  let started = false;
  let searchTimer = null;
  let editing = null;  // the folder row being named: { id (null for a new one), input }

  // ---- Layout

  const folderList = el('ul', { class: 'list folder-list', role: 'listbox', 'aria-label': 'Folders' });
  const folderBody = el('div', { class: 'pane-body' });
  const newFolderButton = button('New folder', () => startNaming(null), { kind: 'secondary' });
  const renameButton = button('Rename', () => startNaming(selectedFolder), { kind: 'secondary' });
  const deleteFolderButton = button('Delete', () => askDeleteFolder(selectedFolder),
                                    { kind: 'secondary danger-text' });
  const foldersPane = el('nav', { class: 'pane folders-pane', 'aria-label': 'Folders' },
    el('div', { class: 'pane-header' }, el('h2', { text: 'Folders' })),
    folderBody,
    el('div', { class: 'pane-footer' }, newFolderButton, renameButton, deleteFolderButton));

  const documentsTitle = el('h2', { text: 'All documents' });
  const searchInput = el('input', { type: 'search', class: 'input', placeholder: 'Search documents',
                                    'aria-label': 'Search documents' });
  const orderSelect = el('select', { class: 'select', 'aria-label': 'Order' },
                         ORDERS.map(([value, label]) => el('option', { value, text: label })));
  const documentList = el('ul', { class: 'list document-list', role: 'listbox',
                                  'aria-label': 'Documents' });
  const documentBody = el('div', { class: 'pane-body' });
  const moreNote = el('p', { class: 'pane-note' });
  const documentsPane = el('section', { class: 'pane documents-pane', 'aria-label': 'Documents' },
    el('div', { class: 'pane-header' }, documentsTitle,
       button('New document', () => newDocument(), { kind: 'primary' })),
    el('div', { class: 'pane-tools' }, searchInput, orderSelect),
    documentBody, moreNote);

  const editorPane = el('section', { class: 'pane editor-pane', 'aria-label': 'Editor' });
  const layout = el('div', { class: 'library' }, foldersPane, documentsPane, editorPane);
  panel.append(layout);

  const editor = createEditor(editorPane, bridge, {
    folders: () => folders.items,
    onSaved: (record) => documentChanged(record),
    onMove: (record, folderId) => moveDocument(record, folderId),
    onDelete: (record) => askDeleteDocument(record),
    onBack: () => closeEditor(),
  });

  // ---- Folders

  function folderName(id) {
    return id === ALL ? 'All documents' : folders.items.find((f) => f.id === id)?.name ?? '';
  }

  function folderRow(id, name) {
    const selected = id === selectedFolder;
    const row = el('li', { class: `row${selected ? ' selected' : ''}`, role: 'option',
                           'aria-selected': String(selected), tabindex: '-1', dataset: { row: id } },
                   el('span', { class: 'row-title', text: name }));
    row.addEventListener('click', () => selectFolder(id));
    row.addEventListener('dblclick', () => id !== ALL && startNaming(id));
    return row;
  }

  let rendering = false;
  function renderFolders() {
    rendering = true;
    try {
      renderFolderRows();
    } finally {
      rendering = false;
    }
  }

  function renderFolderRows() {
    const namingFocused = editing && document.activeElement === editing.input;
    const hadFocus = folderList.contains(document.activeElement) &&
                     document.activeElement.dataset.row;
    if (folders.status === 'loading') {
      folderBody.replaceChildren(loadingState());
    } else if (folders.status === 'error') {
      folderBody.replaceChildren(errorState(folders.error, loadFolders));
    } else {
      folderList.replaceChildren(folderRow(ALL, 'All documents'),
                                 ...folders.items.map((folder) => folderRow(folder.id, folder.name)));
      folderBody.replaceChildren(folderList);
      if (editing) {
        placeNamingInput();
        if (namingFocused) editing.input.focus();
      }
      settleRovingStop(folderList, hadFocus || selectedFolder);
      if (hadFocus) folderList.querySelector(`[data-row="${CSS.escape(hadFocus)}"]`)?.focus();
    }
    newFolderButton.disabled = folders.status !== 'ready';
    const custom = selectedFolder !== ALL && folders.status === 'ready';
    renameButton.disabled = !custom;
    deleteFolderButton.disabled = !custom;
    documentsTitle.textContent = folderName(selectedFolder) || 'All documents';
    editor.foldersChanged();
  }

  async function loadFolders() {
    folders.status = 'loading';
    renderFolders();
    try {
      const result = await bridge.request('library.getFolders');
      folders.items = [];
      for (const folder of Array.isArray(result) ? result : []) upsert(folders.items, folder);
      folders.status = 'ready';
    } catch (error) {
      folders.status = 'error';
      folders.error = error.message;
    }
    if (selectedFolder !== ALL && !folders.items.some((f) => f.id === selectedFolder)) {
      selectFolder(ALL);
    }
    renderFolders();
    // The rows name their folders.
    if (documents.status === 'ready') renderDocuments();
  }

  function selectFolder(id) {
    if (id === selectedFolder) return;
    selectedFolder = id;
    renderFolders();
    loadDocuments();
  }

  // Naming in place: a new folder (id null) or a rename. Enter or leaving the field keeps the
  // name, Escape drops it.
  function startNaming(id) {
    if (folders.status !== 'ready' || id === ALL) return;
    if (editing) finishNaming(false);
    const current = id ? folderName(id) : '';
    const input = el('input', { class: 'input row-input', value: current,
                                'aria-label': id ? 'Folder name' : 'New folder name',
                                placeholder: 'Folder name' });
    editing = { id, input, done: false };
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') { event.preventDefault(); finishNaming(true); }
      else if (event.key === 'Escape') { event.preventDefault(); finishNaming(false); }
      event.stopPropagation();
    });
    // Made again while naming (an event changed the list), the field moves and is not left.
    input.addEventListener('blur', () => { if (!rendering) finishNaming(true); });
    placeNamingInput();
    input.focus();
    input.select();
  }

  function placeNamingInput() {
    const { id, input } = editing;
    if (id) {
      const row = folderList.querySelector(`[data-row="${CSS.escape(id)}"]`);
      row?.querySelector('.row-title')?.replaceWith(input);
    } else {
      folderList.append(el('li', { class: 'row naming' }, input));
    }
  }

  async function finishNaming(keep) {
    if (!editing || editing.done) return;
    const { id, input } = editing;
    editing.done = true;
    const name = input.value.trim();
    editing = null;
    const focusAfter = (rowId) => {
      const row = folderList.querySelector(`[data-row="${CSS.escape(rowId)}"]`);
      if (row) focusRow(folderList, row);
    };
    const wasFocused = document.activeElement === input;
    renderFolders();
    if (!keep || !name || (id && name === folderName(id))) {
      if (wasFocused) focusAfter(id ?? selectedFolder);
      return;
    }
    try {
      if (id) {
        const record = await bridge.request('library.renameFolder', { id, name });
        if (record) upsert(folders.items, record);
      } else {
        const record = await bridge.request('library.createFolder', { name });
        if (record) {
          upsert(folders.items, record);
          renderFolders();
          if (wasFocused) focusAfter(record.id);
          return;
        }
      }
      renderFolders();
      if (wasFocused) focusAfter(id ?? selectedFolder);
    } catch (error) {
      notify(`${id ? "Couldn't rename the folder." : "Couldn't make the folder."} ${error.message}`,
             { error: true });
    }
  }

  async function askDeleteFolder(id) {
    if (id === ALL || folders.status !== 'ready') return;
    const name = folderName(id);
    const confirmed = await confirmDialog({
      title: `Delete “${name}”?`, body: 'Its documents move to All documents.',
    });
    if (!confirmed) return;
    try {
      await bridge.request('library.deleteFolder', { id });
      folderDeleted(id);
    } catch (error) {
      notify(`Couldn't delete “${name}”. ${error.message}`, { error: true });
    }
  }

  function folderDeleted(id) {
    const index = folders.items.findIndex((folder) => folder.id === id);
    if (index < 0) return;
    const focused = folderList.contains(document.activeElement);
    folders.items.splice(index, 1);
    for (const record of documents.items) {
      if (record.folderId === id) {
        record.folderId = null;
        record.folder = null;
      }
    }
    if (selectedFolder === id) {
      selectedFolder = ALL;
      loadDocuments();
    } else {
      renderDocuments();
    }
    renderFolders();
    if (focused) focusRow(folderList, folderList.querySelector('[data-row]'));
  }

  folderList.addEventListener('keydown', (event) => {
    // Space chooses like a click.
    if (event.key === ' ' && event.target.dataset?.row) {
      event.preventDefault();
      selectFolder(event.target.dataset.row);
    }
  });
  keyboardList(folderList, {
    onOpen: (id) => selectFolder(id),
    onRename: (id) => startNaming(id),
    onDelete: (id) => askDeleteFolder(id),
  });

  // ---- Documents

  function matchesView(record) {
    if (selectedFolder !== ALL && record.folderId !== selectedFolder) return false;
    return !search || documentName(record).toLowerCase().includes(search.toLowerCase());
  }

  function documentRow(record) {
    const open = record.id === editor.openId;
    const meta = [];
    const edited = formatDate(record.updatedAt);
    if (edited) meta.push(`Edited ${edited}`);
    const folderLabel = selectedFolder === ALL && record.folderId ? folderName(record.folderId) : '';
    const row = el('li', { class: `row document-row${open ? ' selected' : ''}`, role: 'option',
                           'aria-selected': String(open), tabindex: '-1', dataset: { row: record.id } },
                   el('span', { class: 'row-title', text: documentName(record) }),
                   el('span', { class: 'row-meta' }, meta.join(' · '),
                      folderLabel ? el('span', { class: 'badge', text: folderLabel }) : null));
    // Opened from the list, the document takes the typing that follows.
    row.addEventListener('click', () => openDocument(record.id, { focus: true }));
    return row;
  }

  function renderDocuments() {
    const hadFocus = documentList.contains(document.activeElement) &&
                     document.activeElement.dataset.row;
    moreNote.hidden = true;
    if (documents.status === 'loading') {
      documentBody.replaceChildren(loadingState());
    } else if (documents.status === 'error') {
      documentBody.replaceChildren(errorState(documents.error, loadDocuments));
    } else if (documents.items.length === 0) {
      documentBody.replaceChildren(search
        ? emptyState(`No documents match “${search}”.`, 'Clear search', () => {
          searchInput.value = '';
          setSearch('');
        })
        : emptyState(selectedFolder === ALL ? 'No documents yet.' : 'No documents in this folder yet.',
                     'New document', () => newDocument()));
    } else {
      documentList.replaceChildren(...documents.items.map(documentRow));
      documentBody.replaceChildren(documentList);
      settleRovingStop(documentList, hadFocus || editor.openId);
      if (hadFocus) documentList.querySelector(`[data-row="${CSS.escape(hadFocus)}"]`)?.focus();
      if (documents.total > documents.items.length) {
        moreNote.textContent =
          `Showing ${documents.items.length} of ${documents.total}. Search to find others.`;
        moreNote.hidden = false;
      }
    }
  }

  async function loadDocuments() {
    const mine = ++documentsRequest;
    documents.status = 'loading';
    renderDocuments();
    const params = { orderBy: order };
    if (selectedFolder !== ALL) params.folderId = selectedFolder;
    if (search) params.search = search;
    try {
      const page = await bridge.request('library.getDocuments', params);
      if (mine !== documentsRequest) return;
      documents.items = [];
      for (const record of Array.isArray(page?.documents) ? page.documents : []) {
        upsert(documents.items, record);
      }
      documents.total = Math.max(Number(page?.pagination?.total) || 0, documents.items.length);
      documents.status = 'ready';
    } catch (error) {
      if (mine !== documentsRequest) return;
      documents.status = 'error';
      documents.error = error.message;
    }
    renderDocuments();
  }

  function setSearch(text) {
    clearTimeout(searchTimer);
    if (text.trim() === search) return;
    search = text.trim();
    loadDocuments();
  }
  searchInput.addEventListener('input', () => {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(() => setSearch(searchInput.value), SEARCH_DELAY_MS);
  });
  searchInput.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') setSearch(searchInput.value);
  });
  orderSelect.addEventListener('change', () => {
    order = orderSelect.value;
    loadDocuments();
  });

  function documentCreated(record) {
    if (!matchesView(record)) return;
    if (upsert(documents.items, record, { first: true })) documents.total += 1;
    if (documents.status === 'ready') renderDocuments();
  }

  function documentChanged(record) {
    const index = documents.items.findIndex((item) => item.id === record.id);
    if (index >= 0 && !matchesView(record)) {
      documents.items.splice(index, 1);
      documents.total = Math.max(0, documents.total - 1);
    } else if (index >= 0) {
      documents.items[index] = record;
      // An edit moves the document up a list ordered by recency.
      if (order === 'recent') documents.items.sort(byRecency);
    }
    editor.updated(record);
    if (documents.status === 'ready') renderDocuments();
  }

  function documentDeleted(id) {
    const index = documents.items.findIndex((item) => item.id === id);
    if (index >= 0) {
      const focused = documentList.contains(document.activeElement);
      documents.items.splice(index, 1);
      documents.total = Math.max(0, documents.total - 1);
      if (documents.status === 'ready') renderDocuments();
      const next = documentList.querySelectorAll('[data-row]')[Math.min(index, documents.items.length - 1)];
      if (focused && next) focusRow(documentList, next);
    }
    // The open document went: nothing of it is saved any more.
    if (editor.openId === id) {
      editor.removed(id);
      layout.classList.remove('has-open');
    }
  }

  async function newDocument() {
    const folderId = selectedFolder === ALL ? null : selectedFolder;
    try {
      const record = await bridge.request('library.createDocument',
                                          { contentJson: EMPTY_DOCUMENT, folderId });
      if (!record) return;
      documentCreated(record);
      openDocument(record.id, { focus: true, record });
    } catch (error) {
      notify(`Couldn't make a document. ${error.message}`, { error: true });
    }
  }

  function openDocument(id, { focus = false, record } = {}) {
    const found = record ?? documents.items.find((item) => item.id === id);
    if (!found) return;
    const listHadFocus = documentsPane.contains(document.activeElement);
    editor.open(found, { focus });
    layout.classList.add('has-open');
    renderDocuments();
    // In one column the list gives way to the editor: the focus goes with it.
    if (!focus && listHadFocus && getComputedStyle(documentsPane).display === 'none') {
      editor.focusTitle();
    }
  }

  function closeEditor() {
    const id = editor.openId;
    editor.leave();
    layout.classList.remove('has-open');
    renderDocuments();
    const row = id && documentList.querySelector(`[data-row="${CSS.escape(id)}"]`);
    if (row) focusRow(documentList, row);
  }

  async function moveDocument(record, folderId) {
    try {
      const moved = await bridge.request('library.moveDocument', { id: record.id, folderId });
      if (moved) documentChanged(moved);
      else documentChanged({ ...record, folderId, folder: null });
    } catch (error) {
      notify(`Couldn't move “${documentName(record)}”. ${error.message}`, { error: true });
      editor.updated(record);
    }
  }

  async function askDeleteDocument(record) {
    const name = documentName(record);
    const confirmed = await confirmDialog({ title: `Delete “${name}”?`,
                                            body: "This can't be undone." });
    if (!confirmed) return;
    try {
      await bridge.request('library.deleteDocument', { id: record.id });
      documentDeleted(record.id);
    } catch (error) {
      notify(`Couldn't delete “${name}”. ${error.message}`, { error: true });
    }
  }

  keyboardList(documentList, {
    onOpen: (id) => openDocument(id, { focus: true }),
    onDelete: (id) => {
      const record = documents.items.find((item) => item.id === id);
      if (record) askDeleteDocument(record);
    },
  });

  // ---- The program's events

  bridge.on('FOLDER_CREATED', (record) => {
    if (record?.id && upsert(folders.items, record)) renderFolders();
  });
  bridge.on('FOLDER_UPDATED', (record) => {
    if (!record?.id) return;
    upsert(folders.items, record);
    renderFolders();
    if (documents.status === 'ready') renderDocuments();
  });
  bridge.on('FOLDER_DELETED', (id) => typeof id === 'string' && folderDeleted(id));
  bridge.on('DOCUMENT_CREATED', (record) => record?.id && documentCreated(record));
  bridge.on('DOCUMENT_UPDATED', (record) => record?.id && documentChanged(record));
  bridge.on('DOCUMENT_DELETED', (id) => typeof id === 'string' && documentDeleted(id));

  // The document open when the tab was left opens again when it comes back.
  let reopen = null;
  return {
    show() {
      if (!started) {
        started = true;
        loadFolders();
        loadDocuments();
      } else if (reopen && documents.items.some((item) => item.id === reopen)) {
        openDocument(reopen);
      }
      reopen = null;
    },
    // Saves what is not saved yet; gives what is still unsaved after `limitMs`.
    saveAll: (limitMs) => editor.saveAll(limitMs),
    hide() {
      reopen = editor.openId;
      if (reopen) {
        editor.leave();
        layout.classList.remove('has-open');
        renderDocuments();
      }
    },
  };
}
