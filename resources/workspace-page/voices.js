// The Voices tab: the user's voices and their drafts (voice builders), each with its fields.
// A draft becomes a voice through "Generate voice".
import {
  button, confirmDialog, el, emptyState, errorState, formatDate, keyboardList, loadingState,
  notify, settleRovingStop,
} from './ui.js';

const KINDS = [
  ['text', 'Text'], ['integer', 'Whole number'], ['number', 'Number'], ['boolean', 'Yes/no'],
  ['list', 'List of texts'],
];

export function voiceName(voice) {
  const name = voice?.rawData?.name;
  if (typeof name === 'string' && name.trim()) return name;
  return `Voice ${String(voice?.id ?? '').slice(0, 8)}`;
}

export function draftName(builder) {
  const name = builder?.rawData?.name;
  return typeof name === 'string' && name.trim() ? name : 'Untitled draft';
}

function kindOf(value) {
  if (typeof value === 'string') return 'text';
  if (typeof value === 'boolean') return 'boolean';
  if (typeof value === 'number') return Number.isInteger(value) ? 'integer' : 'number';
  if (Array.isArray(value) && value.every((item) => typeof item === 'string')) return 'list';
  return null;
}

// The text a field's control shows for a value of its kind.
function editText(kind, value) {
  if (kind === 'list') return Array.isArray(value) ? value.join('\n') : '';
  if (kind === 'boolean') return value === true;
  return value === undefined || value === null ? '' : String(value);
}

// The JSON value of a field's control, or an error text.
function parseField(kind, input) {
  switch (kind) {
    case 'text': return { value: input };
    case 'boolean': return { value: input === true };
    case 'list': return { value: String(input).split('\n').map((line) => line.trim()).filter(Boolean) };
    case 'integer': {
      const text = String(input).trim();
      if (!/^[-+]?\d+$/.test(text) || !Number.isSafeInteger(Number(text))) {
        return { error: 'Enter a whole number.' };
      }
      return { value: Number(text) };
    }
    case 'number': {
      const number = Number(String(input).trim());
      if (String(input).trim() === '' || !Number.isFinite(number)) return { error: 'Enter a number.' };
      return { value: number };
    }
    default: return { error: 'Unknown kind.' };
  }
}

export function createVoices(panel, bridge) {
  const voices = { status: 'idle', items: [], error: '' };
  const drafts = { status: 'idle', items: [], error: '' };
  let selected = null;  // { kind: 'voice' | 'draft', id }
  let form = null;      // the open record's form state
  let busy = false;
  // Changes of a form whose record went from the list (the user left): told on the way out.
  const orphaned = [];

  const voiceList = el('ul', { class: 'list', role: 'listbox', 'aria-label': 'Voices' });
  const draftList = el('ul', { class: 'list', role: 'listbox', 'aria-label': 'Drafts' });
  const voicesBody = el('div', { class: 'pane-section-body' });
  const draftsBody = el('div', { class: 'pane-section-body' });
  const newDraftButton = button('New draft', () => newDraft(), { kind: 'primary' });
  const detail = el('section', { class: 'pane voice-detail', 'aria-label': 'Details' });
  const listPane = el('div', { class: 'pane voices-pane' },
    el('div', { class: 'pane-header' }, el('h2', { text: 'Voices' })),
    voicesBody,
    el('div', { class: 'pane-header' }, el('h2', { text: 'Drafts' }), newDraftButton),
    draftsBody);
  panel.append(el('div', { class: 'voices' }, listPane, detail));

  function records(kind) {
    return kind === 'voice' ? voices.items : drafts.items;
  }

  function selectedRecord() {
    return selected ? records(selected.kind).find((item) => item.id === selected.id) ?? null : null;
  }

  function row(kind, record) {
    const isSelected = selected?.kind === kind && selected.id === record.id;
    const meta = kind === 'voice'
      ? [`Version ${record.version ?? 1}`, formatDate(record.createdAt)].filter(Boolean).join(' · ')
      : (formatDate(record.updatedAt) ? `Updated ${formatDate(record.updatedAt)}` : '');
    const element = el('li', { class: `row${isSelected ? ' selected' : ''}`, role: 'option',
                               'aria-selected': String(isSelected), tabindex: '-1',
                               dataset: { row: record.id } },
      el('span', { class: 'row-title', text: kind === 'voice' ? voiceName(record) : draftName(record) }),
      el('span', { class: 'row-meta', text: meta }));
    element.addEventListener('click', () => choose(kind, record.id));
    return element;
  }

  function renderList(kind) {
    const state = kind === 'voice' ? voices : drafts;
    if (kind === 'draft') newDraftButton.hidden = state.status === 'ready' && state.items.length === 0;
    const list = kind === 'voice' ? voiceList : draftList;
    const holder = kind === 'voice' ? voicesBody : draftsBody;
    const focused = list.contains(document.activeElement) && document.activeElement.dataset.row;
    if (state.status === 'loading' || state.status === 'idle') {
      holder.replaceChildren(loadingState());
    } else if (state.status === 'error') {
      holder.replaceChildren(errorState(state.error, () => load(kind)));
    } else if (state.items.length === 0) {
      // A voice is generated from a draft: the drafts' own action is the way to the first one.
      holder.replaceChildren(kind === 'voice'
        ? emptyState('No voices yet. Generate one from a draft.')
        : emptyState('No drafts yet.', 'New draft', () => newDraft()));
    } else {
      list.replaceChildren(...state.items.map((record) => row(kind, record)));
      holder.replaceChildren(list);
      settleRovingStop(list, focused || (selected?.kind === kind ? selected.id : null));
      if (focused) list.querySelector(`[data-row="${CSS.escape(focused)}"]`)?.focus();
    }
  }

  async function load(kind) {
    const state = kind === 'voice' ? voices : drafts;
    state.status = 'loading';
    renderList(kind);
    try {
      const result = await bridge.request(kind === 'voice' ? 'voices.getAllVoices'
                                                           : 'voices.getAllVoiceBuilders');
      replaceAll(kind, result);
    } catch (error) {
      state.status = 'error';
      state.error = error.message;
      renderList(kind);
    }
  }

  function replaceAll(kind, list) {
    const state = kind === 'voice' ? voices : drafts;
    const before = selected?.kind === kind ? JSON.stringify(selectedRecord()) : null;
    const seen = new Set();
    state.items = (Array.isArray(list) ? list : []).filter((record) => {
      if (!record?.id || seen.has(record.id)) return false;
      seen.add(record.id);
      return true;
    });
    state.status = 'ready';
    renderList(kind);
    if (selected?.kind === kind) {
      // The form is made again only when its record changed and holds no changes of the user.
      if (!selectedRecord()) {
        if (form?.dirty) orphaned.push(formText());
        select(null);
      }
      else if (JSON.stringify(selectedRecord()) === before) return;
      else if (!form?.dirty) renderDetail();
      else refreshHeading();
    }
  }

  // Choosing another record while the form holds changes asks first.
  async function choose(kind, id) {
    if (selected?.kind === kind && selected?.id === id) return;
    if (form?.dirty) {
      const keep = !(await confirmDialog({
        title: 'Discard your changes?',
        body: `Your changes to “${heading.textContent}” aren't saved.`,
        confirmLabel: 'Discard',
      }));
      if (keep) return;
    }
    select(kind, id);
  }

  function select(kind, id) {
    selected = kind ? { kind, id } : null;
    renderList('voice');
    renderList('draft');
    renderDetail();
  }

  // ---- The details of the chosen voice or draft

  const heading = el('h2', { class: 'detail-title' });
  const metaLine = el('p', { class: 'detail-meta' });

  function refreshHeading() {
    const record = selectedRecord();
    if (!record) return;
    heading.textContent = selected.kind === 'voice' ? voiceName(record) : draftName(record);
    metaLine.textContent = selected.kind === 'voice'
      ? [`Version ${record.version ?? 1}`, formatDate(record.createdAt) && `created ${formatDate(record.createdAt)}`]
          .filter(Boolean).join(' · ')
      : [formatDate(record.createdAt) && `Created ${formatDate(record.createdAt)}`,
         formatDate(record.updatedAt) && `updated ${formatDate(record.updatedAt)}`].filter(Boolean).join(' · ');
  }

  function fieldControl(field) {
    const id = `field-${field.key.replace(/[^A-Za-z0-9_-]/g, '_')}-${form.serial++}`;
    let control;
    if (field.kind === 'boolean') {
      const box = el('input', { type: 'checkbox', id, class: 'checkbox', checked: field.input === true });
      box.addEventListener('change', () => { field.input = box.checked; changed(); });
      control = el('span', { class: 'check-label' }, box, el('span', { text: 'Yes' }));
    } else if (field.kind === 'list') {
      control = el('textarea', { id, class: 'input', rows: '3', value: field.input,
                                 'aria-describedby': `${id}-hint` });
      control.addEventListener('input', () => { field.input = control.value; changed(); });
    } else {
      control = el('input', { id, class: 'input', value: field.input,
                              inputmode: field.kind === 'text' ? undefined : 'decimal' });
      control.addEventListener('input', () => { field.input = control.value; changed(); });
    }
    field.error = el('span', { class: 'field-error', role: 'alert' });
    const kindSelect = el('select', { class: 'select', 'aria-label': `Kind of ${field.key}` },
      KINDS.map(([value, label]) => el('option', { value, text: label })));
    kindSelect.value = field.kind;
    kindSelect.addEventListener('change', () => {
      const parsed = parseField(field.kind, field.input);
      field.kind = kindSelect.value;
      const value = parsed.error ? undefined : parsed.value;
      field.input = field.kind === 'list' ? editText('list', Array.isArray(value) ? value : (value === undefined ? [] : [String(value)]))
        : field.kind === 'boolean' ? value === true || value === 'true'
          : Array.isArray(value) ? value.join(', ') : editText(field.kind, value);
      renderFields();
      changed();
    });
    return el('div', { class: 'field' },
      el('label', { class: 'field-label', for: id, text: field.key }),
      el('div', { class: 'field-inputs' }, control, kindSelect),
      field.kind === 'list' ? el('span', { class: 'field-hint', id: `${id}-hint`, text: 'One per line.' }) : null,
      field.error);
  }

  const fieldsHolder = el('div', { class: 'fields' });

  function renderFields() {
    fieldsHolder.replaceChildren(...form.fields.map(fieldControl));
    if (!form.fields.length) {
      fieldsHolder.append(el('p', { class: 'pane-note', text: 'No fields yet.' }));
    }
    validate();
  }

  function validate() {
    let valid = true;
    for (const field of form.fields) {
      const parsed = parseField(field.kind, field.input);
      if (field.error) field.error.textContent = parsed.error ?? '';
      if (parsed.error) valid = false;
    }
    form.valid = valid;
    form.saveButton.disabled = busy || !form.dirty || !valid;
    return valid;
  }

  function changed() {
    form.dirty = true;
    validate();
  }

  function renderDetail() {
    const record = selectedRecord();
    if (!record) {
      form = null;
      detail.replaceChildren(el('div', { class: 'state' },
        el('p', { text: 'Choose a voice or a draft to see its fields.' })));
      return;
    }
    const kind = selected.kind;
    const raw = record.rawData && typeof record.rawData === 'object' ? record.rawData : {};
    const fields = [];
    for (const [key, value] of Object.entries(raw)) {
      if (key === 'name') continue;
      const fieldKind = kindOf(value);
      if (fieldKind) fields.push({ key, kind: fieldKind, input: editText(fieldKind, value) });
    }
    const nameInput = el('input', { class: 'input', id: 'voice-name',
                                    value: typeof raw.name === 'string' ? raw.name : '',
                                    placeholder: kind === 'voice' ? voiceName({ id: record.id }) : 'Untitled draft' });
    nameInput.addEventListener('input', changed);
    const saveButton = button('Save changes', () => save(), { kind: 'primary' });
    form = { kind, id: record.id, fields, nameInput, saveButton, dirty: false, valid: true, serial: 0 };

    const newKey = el('input', { class: 'input', placeholder: 'Field name', 'aria-label': 'New field name' });
    const newKind = el('select', { class: 'select', 'aria-label': 'Kind of the new field' },
                       KINDS.map(([value, label]) => el('option', { value, text: label })));
    const addField = () => {
      const key = newKey.value.trim();
      if (!key || key === 'name' || form.fields.some((field) => field.key === key)) {
        notify(key ? `There is already a field “${key}”.` : 'Give the field a name.', {});
        return;
      }
      const fieldKind = newKind.value;
      form.fields.push({ key, kind: fieldKind, input: fieldKind === 'boolean' ? false : '' });
      newKey.value = '';
      renderFields();
      changed();
      fieldsHolder.querySelectorAll('.field').item(form.fields.length - 1)
        ?.querySelector('input, textarea')?.focus();
    };
    newKey.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') { event.preventDefault(); addField(); }
    });

    refreshHeading();
    const actions = [saveButton];
    if (kind === 'draft') actions.push(button('Generate voice', () => generate(), { kind: 'secondary' }));
    actions.push(button(kind === 'voice' ? 'Delete voice' : 'Delete draft', () => askDelete(),
                        { kind: 'secondary danger-text' }));
    detail.replaceChildren(
      el('div', { class: 'detail-header' }, el('div', {}, heading, metaLine)),
      el('div', { class: 'detail-scroll' },
        el('div', { class: 'field' }, el('label', { class: 'field-label', for: 'voice-name', text: 'Name' }),
           nameInput),
        el('h3', { class: 'section-title', text: 'Fields' }),
        fieldsHolder,
        el('div', { class: 'add-field' }, newKey, newKind, button('Add field', addField))),
      el('div', { class: 'detail-actions' }, actions));
    renderFields();
  }

  function fieldValues() {
    const rawData = {};
    for (const field of form.fields) rawData[field.key] = parseField(field.kind, field.input).value;
    return rawData;
  }

  // Those waiting for the save or generation under way to end.
  const idleWaiters = [];
  const whenIdle = () => (busy ? new Promise((resolve) => idleWaiters.push(resolve)) : Promise.resolve());

  function setBusy(value) {
    busy = value;
    if (!busy) idleWaiters.splice(0).forEach((resolve) => resolve());
    if (form) {
      for (const control of form.saveButton.parentElement?.querySelectorAll('button') ?? []) {
        control.disabled = value;
      }
      validate();
    }
  }

  async function save() {
    if (!form || !validate() || busy) return false;
    const { kind, id } = form;
    const name = form.nameInput.value.trim();
    setBusy(true);
    try {
      if (kind === 'voice') {
        const rawData = fieldValues();
        if (name || typeof selectedRecord()?.rawData?.name === 'string') rawData.name = name;
        await bridge.request('voices.updateVoice', { id, data: { rawData } });
      } else {
        await bridge.request('voices.updateVoiceBuilder', { id, data: { name, rawData: fieldValues() } });
        form.dirty = false;
        await load('draft');
      }
      if (form?.id === id) {
        form.dirty = false;
        renderDetail();
      }
      notify('Saved.');
      return true;
    } catch (error) {
      notify(`Couldn't save. ${error.message}`, { error: true });
      return false;
    } finally {
      setBusy(false);
    }
  }

  // The open form's changes as the user would copy them: its name, and a line per field.
  function formText() {
    const name = form.nameInput.value.trim() || form.nameInput.placeholder;
    const lines = form.fields.map((field) => {
      if (field.kind === 'boolean') return `${field.key}: ${field.input === true ? 'Yes' : 'No'}`;
      if (field.kind === 'list') {
        const items = String(field.input).split('\n').map((line) => line.trim()).filter(Boolean);
        return [`${field.key}:`, ...items.map((item) => `  ${item}`)].join('\n');
      }
      return `${field.key}: ${field.input}`;
    });
    return { id: form.id, name, text: lines.join('\n') };
  }

  // Saves the open form's changes before the workspace goes, waiting at most `limitMs`; gives
  // what is still unsaved then (a failed save, a field that is not valid, a form whose record went
  // with its user), as [{ name, text }].
  async function saveAll(limitMs) {
    if (!form?.dirty) return [...orphaned];
    const unsaved = formText();
    let timer;
    const deadline = new Promise((resolve) => { timer = setTimeout(() => resolve(false), limitMs); });
    // A save under way ends first; what it left unsaved is saved after it.
    const saving = whenIdle().then(() => !form?.dirty || save());
    const saved = await Promise.race([saving, deadline]);
    clearTimeout(timer);
    return [...orphaned, ...(saved ? [] : [unsaved])];
  }

  async function generate() {
    if (!form || form.kind !== 'draft') return;
    if (form.dirty && !(await save())) return;
    const builderId = form.id;
    setBusy(true);
    try {
      await bridge.request('voices.generateVoice', { builderId });
      notify('Voice generated.');
      await load('voice');
    } catch (error) {
      notify(`Couldn't generate the voice. ${error.message}`, { error: true });
    } finally {
      setBusy(false);
    }
  }

  async function newDraft() {
    try {
      const id = await bridge.request('voices.createVoiceBuilder');
      await load('draft');
      if (typeof id === 'string' && drafts.items.some((item) => item.id === id)) {
        select('draft', id);
        form?.nameInput.focus();
      }
    } catch (error) {
      notify(`Couldn't make a draft. ${error.message}`, { error: true });
    }
  }

  async function askDelete(kind = selected?.kind, id = selected?.id) {
    const record = records(kind).find((item) => item.id === id);
    if (!record) return;
    const name = kind === 'voice' ? voiceName(record) : draftName(record);
    const confirmed = await confirmDialog({ title: `Delete “${name}”?`, body: "This can't be undone." });
    if (!confirmed) return;
    try {
      await bridge.request(kind === 'voice' ? 'voices.deleteVoice' : 'voices.deleteVoiceBuilder', { id });
      // Deleted on purpose: its form's changes go with it.
      if (form?.kind === kind && form.id === id) form.dirty = false;
      const state = kind === 'voice' ? voices : drafts;
      replaceAll(kind, state.items.filter((item) => item.id !== id));
    } catch (error) {
      notify(`Couldn't delete “${name}”. ${error.message}`, { error: true });
    }
  }

  for (const [kind, list] of [['voice', voiceList], ['draft', draftList]]) {
    keyboardList(list, {
      onOpen: (id) => choose(kind, id),
      onRename: async (id) => { await choose(kind, id); form?.nameInput.focus(); },
      onDelete: (id) => askDelete(kind, id),
    });
  }

  bridge.on('VOICES_CHANGED', (list) => replaceAll('voice', list));
  bridge.on('BUILDERS_CHANGED', (list) => replaceAll('draft', list));

  renderDetail();
  return {
    show() {
      if (voices.status === 'idle') load('voice');
      if (drafts.status === 'idle') load('draft');
    },
    hide() {},
    saveAll,
  };
}
