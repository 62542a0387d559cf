// The workspace page's start: the theme, the bridge, the header and the three tabs.
import { createBridge } from './bridge.js';
import { createHistory } from './history.js';
import { createLibrary } from './library.js';
import { notify } from './ui.js';
import { createVoices } from './voices.js';

const THEME_WAIT_MS = 300;
const UNLIMITED = 9007199254740991;

// ---- Theme: nothing shows until it is known (see styles.css), at most THEME_WAIT_MS.

const root = document.documentElement;
function applyTheme(dark) {
  root.dataset.theme = dark ? 'dark' : 'light';
}

// The program sets window.__INITIAL_DARK_MODE__ after every load; take it the moment it lands.
let initialDarkMode = window.__INITIAL_DARK_MODE__;
if (typeof initialDarkMode === 'boolean') applyTheme(initialDarkMode);
Object.defineProperty(window, '__INITIAL_DARK_MODE__', {
  configurable: true,
  get: () => initialDarkMode,
  set: (value) => {
    initialDarkMode = value;
    if (typeof value === 'boolean') applyTheme(value);
  },
});
setTimeout(() => {
  if (!root.dataset.theme) applyTheme(window.matchMedia('(prefers-color-scheme: dark)').matches);
}, THEME_WAIT_MS);

const bridge = createBridge();
bridge.on('appearanceChanged', (payload) => {
  if (payload && typeof payload.isDarkMode === 'boolean') applyTheme(payload.isDarkMode);
});

// ---- Header: who is signed in, the usage, Permissions and Sign out.

function showUser(user) {
  const name = user && typeof user === 'object' ? (user.displayName || user.email || '') : '';
  const element = document.getElementById('account-name');
  element.textContent = name;
  element.title = user?.email || '';
  element.hidden = !name;
}

function showUsage(usage) {
  const box = document.getElementById('usage');
  const limit = Number(usage?.limit);
  const used = Number(usage?.used);
  if (!usage || !Number.isFinite(limit) || limit <= 0 || !Number.isFinite(used)) {
    box.hidden = true;
    return;
  }
  box.hidden = false;
  const bar = document.getElementById('usage-bar');
  const unlimited = limit === UNLIMITED;
  document.getElementById('usage-text').textContent =
    unlimited ? 'Unlimited' : `${used.toLocaleString()} of ${limit.toLocaleString()} used`;
  bar.hidden = unlimited;
  const percent = Math.max(0, Math.min(100, (used / limit) * 100));
  bar.setAttribute('aria-valuenow', String(Math.round(percent)));
  bar.classList.toggle('high', percent >= 90);
  document.getElementById('usage-fill').style.width = `${percent}%`;
}

function loadUsage() {
  bridge.request('usage.getCurrentUsage').then(showUsage, () => showUsage(null));
}

function loadAccount() {
  bridge.request('auth.getCurrentUser').then(showUser, () => showUser(null));
  loadUsage();
}

// The usage changes with every prompt: the program tells each new count, and the page asks again
// whenever the workspace comes back into sight (reopened from the tray, say).
bridge.on('USAGE_UPDATED', showUsage);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible') loadUsage();
});

document.getElementById('open-permissions').addEventListener('click', () => {
  bridge.request('app.openPermissions').catch(() => {});
});
document.getElementById('sign-out').addEventListener('click', async (event) => {
  const signOut = event.currentTarget;
  signOut.disabled = true;
  try {
    await bridge.request('auth.signOut');
  } catch (error) {
    notify(`Couldn't sign out. ${error.message}`, { error: true });
  } finally {
    signOut.disabled = false;
  }
});

// ---- Tabs.

const tabs = {
  library: createLibrary(document.getElementById('panel-library'), bridge),
  voices: createVoices(document.getElementById('panel-voices'), bridge),
  history: createHistory(document.getElementById('panel-history'), bridge),
};
const tabButtons = [...document.querySelectorAll('[role="tab"]')];
let current = null;

function selectTab(name, { focus = false } = {}) {
  if (current === name) return;
  if (current) tabs[current].hide();
  current = name;
  for (const tab of tabButtons) {
    const selected = tab.dataset.tab === name;
    tab.setAttribute('aria-selected', String(selected));
    tab.tabIndex = selected ? 0 : -1;
    document.getElementById(tab.getAttribute('aria-controls')).hidden = !selected;
    if (selected && focus) tab.focus();
  }
  tabs[name].show();
}

for (const tab of tabButtons) {
  tab.addEventListener('click', () => selectTab(tab.dataset.tab));
  tab.addEventListener('keydown', (event) => {
    const index = tabButtons.indexOf(tab);
    let next = null;
    if (event.key === 'ArrowRight') next = tabButtons[(index + 1) % tabButtons.length];
    else if (event.key === 'ArrowLeft') next = tabButtons.at(index - 1);
    else if (event.key === 'Home') next = tabButtons[0];
    else if (event.key === 'End') next = tabButtons.at(-1);
    if (!next) return;
    event.preventDefault();
    selectTab(next.dataset.tab, { focus: true });
  });
}

// Before the program takes the workspace away (sign-out, quit) it asks for what is unsaved to be
// saved, and waits for the answer: what could not be saved, for the user to keep.
const SAVE_BEFORE_LEAVING_MS = 4000;
bridge.on('saveBeforeLeaving', async (payload) => {
  const unsaved = (await Promise.all([tabs.library.saveAll(SAVE_BEFORE_LEAVING_MS),
                                      tabs.voices.saveAll(SAVE_BEFORE_LEAVING_MS)])).flat();
  bridge.request('app.savedBeforeLeaving', { token: payload?.token ?? null, unsaved })
    .catch(() => {});
});

// The page itself goes (the engine unloads it): it cannot wait, so what is being edited is sent.
window.addEventListener('pagehide', () => tabs[current]?.hide());

bridge.ready();
loadAccount();
selectTab('library');
