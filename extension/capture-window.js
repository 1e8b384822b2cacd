// The one window the extension opens the pages it captures in, kept while Tavlen is connected. It never comes between
// the user and their work: a window created unfocused is still mapped above the focused one by window managers such as
// openbox, and stays there, so this one is created minimised, and nothing here restores, raises or focuses it; one the
// user left shown behind their own window is minimised again before a capture. In a minimised window Chrome counts a
// page hidden and paints it only now and then, and a screenshot then sometimes never comes (4 in 100): keepPainting has
// a session's page run as a shown one and keeps it producing frames while its debugger is attached. What it paints
// there is only as big as the window, which the session's capture works around. The window holds only Tavlen's tabs,
// and is found again only by the ids Chrome gave for it and its tabs (kept in session storage, which outlives a restart
// of the service worker but not of Chrome), never by the page it shows; once the user has a tab of their own in it, it
// is theirs: Tavlen takes its page out and opens a new window for the next check. A window per session would be created
// at every check, and creating and removing windows makes Chrome grow; a background tab in the user's own window would
// switch the user's tabs.

const PAGE = chrome.runtime.getURL("capture-window.html");
const STORED = "captureWindow";
// Chrome refuses to edit tabs while the user holds a tab drag: such an edit is tried again after these pauses.
const DRAG_PAUSES_MS = [100, 200, 300, 500, 1000, 1000, 2000, 2000, 3000];

// { windowId, pageTabId, tabIds }: the kept window, the tab that shows PAGE in it, and every tab Tavlen made.
let kept = null;
let loading = null;
// Windows no longer used for captures (window id -> the id of its page tab), each closed once its page is all it holds.
const abandoned = new Map();

function load() {
  if (loading === null) {
    loading = chrome.storage.session.get(STORED).then(({ [STORED]: stored }) => {
      kept = {
        windowId: stored ? stored.windowId : null,
        pageTabId: stored ? stored.pageTabId : null,
        tabIds: new Set(stored ? stored.tabIds : []),
      };
      return kept;
    });
  }
  return loading;
}

function save() {
  const stored = { windowId: kept.windowId, pageTabId: kept.pageTabId, tabIds: [...kept.tabIds] };
  return chrome.storage.session.set({ [STORED]: stored }).catch(() => {});
}

chrome.windows.onRemoved.addListener(async (removed) => {
  await load();
  if (removed === kept.windowId) {
    kept.windowId = null;
    kept.pageTabId = null;
    await save();
  }
});

chrome.tabs.onRemoved.addListener(async (tabId) => {
  await load();
  if (kept.tabIds.delete(tabId)) {
    await save();
  }
});

// One change of the kept window at a time, so that two never make a window each or close one being used.
let queue = Promise.resolve();
function serially(work) {
  const run = queue.then(work, work);
  queue = run.catch(() => {});
  return run;
}

function missing(error) {
  return /No (window|tab) with id/i.test(String(error && error.message));
}

function refusedByDrag(error) {
  return /cannot be edited right now/i.test(String(error && error.message));
}

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The edit, tried again while a tab drag refuses it.
async function edit(work) {
  for (let attempt = 0; ; ++attempt) {
    try {
      return await work();
    } catch (error) {
      if (!refusedByDrag(error) || attempt >= DRAG_PAUSES_MS.length) {
        throw error;
      }
      await delay(DRAG_PAUSES_MS[attempt]);
    }
  }
}

// Closes one of Tavlen's tabs; one that is already gone counts as closed.
async function removeTab(tabId) {
  try {
    await chrome.tabs.remove(tabId);
  } catch (error) {
    if (!missing(error)) {
      throw error;
    }
  }
  kept.tabIds.delete(tabId);
}

// A tab nobody else will close, closed once a tab drag no longer stops it (for up to two minutes).
function closeWhenAllowed(tabId, attempt = 0) {
  removeTab(tabId).then(save, (error) => {
    if (refusedByDrag(error) && attempt < 120) {
      setTimeout(() => closeWhenAllowed(tabId, attempt + 1), 1000);
    }
  });
}

// A window's page tab while it still shows the page; a tab the user navigated elsewhere is theirs.
function showsPage(tab, pageTabId) {
  return tab.id === pageTabId && (tab.pendingUrl || tab.url) === PAGE;
}

// The kept window's page tab. One argument only: it is passed to find and every, which give more.
function isPage(tab) {
  return showsPage(tab, kept.pageTabId);
}

function isTavlens(tab) {
  return kept.tabIds.has(tab.id) && (tab.id !== kept.pageTabId || isPage(tab));
}

async function keptWindowWithTabs() {
  if (kept.windowId === null) {
    return null;
  }
  try {
    return await chrome.windows.get(kept.windowId, { populate: true });
  } catch (error) {
    if (!missing(error)) {
      throw error;
    }
    kept.windowId = null;
    kept.pageTabId = null;
    return null;
  }
}

// The kept window while it holds only Tavlen's tabs. One where the user has a tab of their own is left to them,
// without Tavlen's page.
async function usableWindow() {
  const window = await keptWindowWithTabs();
  if (window === null) {
    return null;
  }
  if (window.tabs.every(isTavlens)) {
    return window.id;
  }
  const page = window.tabs.find(isPage);
  // A page tab the user navigated elsewhere is theirs now.
  kept.tabIds.delete(kept.pageTabId);
  kept.windowId = null;
  kept.pageTabId = null;
  if (page) {
    kept.tabIds.add(page.id);
    await edit(() => removeTab(page.id)).catch(() => closeWhenAllowed(page.id));
  }
  await save();
  return null;
}

async function createWindow() {
  const created = await chrome.windows.create({ url: PAGE, focused: false, state: "minimized", type: "normal" });
  kept.windowId = created.id;
  kept.pageTabId = created.tabs && created.tabs.length > 0 ? created.tabs[0].id : null;
  for (const tab of created.tabs || []) {
    kept.tabIds.add(tab.id);
  }
  await save();
  return created.id;
}

// A new tab in the kept window, made first if there is none, active there. Neither raises, restores or focuses the
// window. A tab made here is closed again when a later step fails, so a failure leaves no tab behind.
export function openCaptureTab() {
  return serially(async () => {
    await load();
    let windowId = await usableWindow();
    let tab;
    for (let attempt = 0; !tab; ++attempt) {
      if (windowId === null) {
        windowId = await createWindow();
      }
      try {
        tab = await edit(() => chrome.tabs.create({ windowId, url: "about:blank", active: false }));
      } catch (error) {
        // The user closed the window just now: a new one.
        if (!missing(error) || attempt > 0) {
          throw error;
        }
        kept.windowId = null;
        kept.pageTabId = null;
        windowId = null;
      }
    }
    kept.tabIds.add(tab.id);
    await save();
    try {
      // A tab created active would show a window that is not minimised; activating it afterwards only switches
      // the window's tab.
      await edit(() => chrome.tabs.update(tab.id, { active: true }));
    } catch (error) {
      await edit(() => removeTab(tab.id)).catch(() => closeWhenAllowed(tab.id));
      await save();
      throw error;
    }
    return tab;
  });
}

// Closes a session's tab; one that is already gone counts as closed. An abandoned window goes once its page is all
// it holds: another session's tab there (one whose close came late, or the next check's) stays open, and its own
// close removes the window.
export async function closeCaptureTab(tabId) {
  await load();
  const windowId = await chrome.tabs.get(tabId).then((tab) => tab.windowId, () => null);
  await removeTab(tabId);
  await save();
  if (windowId !== null && abandoned.has(windowId)) {
    await serially(async () => {
      const window = await chrome.windows.get(windowId, { populate: true }).catch(() => null);
      const pageTabId = abandoned.get(windowId);
      if (window === null || window.tabs.every((tab) => showsPage(tab, pageTabId))) {
        abandoned.delete(windowId);
        await chrome.windows.remove(windowId).catch(() => {});
      }
    });
  }
}

// The window of the tab is not used for captures again (Chrome does not paint it): the next tab opens in a new one.
export function abandonCaptureWindow(tabId) {
  return serially(async () => {
    await load();
    const tab = await chrome.tabs.get(tabId).catch(() => null);
    if (tab === null || tab.windowId !== kept.windowId) {
      return;
    }
    abandoned.set(kept.windowId, kept.pageTabId);
    kept.windowId = null;
    kept.pageTabId = null;
    await save();
  });
}

// Minimises the capture window again when the user brought it up and left it behind their own window, before a
// capture of the tab, and says what it did: "minimised", "theirs" for a window that holds a tab of the user's, or
// null. Chrome paints such a window as a shown one that nobody sees, and a capture there now and then came back with
// part of the page blank; the minimised window is the state whose captures are measured whole. A window the user is
// working in (focused), one already minimised, or one of theirs (not Tavlen's, or holding a tab they opened in it
// since) is left as it is: the capture goes on there, as in any window Tavlen's tab is in, and the next check opens
// a new window. Minimising one behind the user's never comes over their window nor takes its focus.
export async function minimiseUnattendedWindow(tabId) {
  await load();
  const tab = await chrome.tabs.get(tabId);
  if (tab.windowId !== kept.windowId) {
    return null;
  }
  const window = await chrome.windows.get(tab.windowId, { populate: true });
  if (window.focused || window.state === "minimized") {
    return null;
  }
  if (!window.tabs.every(isTavlens)) {
    return "theirs";
  }
  await edit(() => chrome.windows.update(window.id, { state: "minimized" }));
  return "minimised";
}

// Runs the session's page as in a tab the user is looking at, from its start until its capture (see showUntilCapture),
// with its window left minimised. Chrome counts a page in a minimised window hidden: it runs no animation frames, fires
// its timers at most once a second and its observers not at all, so a page that brings its content in with them (a fade
// started in an animation frame after the load event, a reveal on coming into view) would still be bringing it in when
// captured, whatever the delay. Emulating focus has Chrome count the page shown and focused, without showing, raising
// or focusing the window; Chrome's own screencast of the page, in frames too small to cost anything, keeps its frames
// coming, which emulating focus alone does not (7 frames in 3 s, measured under openbox), and keeps a hidden page
// painted now and then, without which a screenshot sometimes never came. The screencast ends with the debugger. A
// Chrome without focus emulation is logged, and its pages run hidden.
export async function keepPainting(target, log) {
  await chrome.debugger.sendCommand(target, "Page.startScreencast",
    { format: "jpeg", quality: 10, maxWidth: 64, maxHeight: 64, everyNthFrame: 60 });
  await chrome.debugger.sendCommand(target, "Emulation.setFocusEmulationEnabled", { enabled: true }).catch((error) => {
    log("the page could not be run as in a tab the user looks at (focus emulation):", String(error && error.message));
  });
}

// Ends the focus emulation before the capture, and says whether the page's window is minimised (so that its page
// is about to count as hidden). A page Chrome counts shown in a window nobody sees was captured with large parts
// white (rows 764 to 2,792 of a 1,280×15,000 page, under xfwm4 at load 26), the hidden one is the state whose
// captures are measured whole; what the page has brought in meanwhile stays, as in a tab the user switched away from.
export async function showUntilCapture(target) {
  await chrome.debugger.sendCommand(target, "Emulation.setFocusEmulationEnabled", { enabled: false }).catch(() => {});
  const tab = await chrome.tabs.get(target.tabId);
  const window = await chrome.windows.get(tab.windowId);
  return window.state === "minimized";
}

chrome.debugger.onEvent.addListener((source, method, params) => {
  if (method === "Page.screencastFrame" && kept !== null && kept.tabIds.has(source.tabId)) {
    chrome.debugger.sendCommand(source, "Page.screencastFrameAck", { sessionId: params.sessionId }).catch(() => {});
  }
});

// Closes Tavlen's tabs and the kept window, when Tavlen has gone away. A window that holds tabs of the user's stays
// open with them.
export function closeCaptureWindow() {
  return serially(async () => {
    await load();
    const window = await keptWindowWithTabs();
    const windowId = kept.windowId;
    kept.windowId = null;
    if (window !== null && window.tabs.every(isTavlens)) {
      try {
        await edit(() => chrome.windows.remove(windowId));
        for (const tab of window.tabs) {
          kept.tabIds.delete(tab.id);
        }
      } catch (error) {
        if (!missing(error)) {
          kept.windowId = windowId;
          await save();
          throw error;
        }
      }
    }
    // Tavlen's tabs elsewhere: its page dragged into another window, or beside the user's tabs in the kept one.
    const tabs = await chrome.tabs.query({});
    for (const tab of tabs.filter(isTavlens)) {
      await edit(() => removeTab(tab.id));
    }
    kept.pageTabId = null;
    kept.tabIds.clear();
    await save();
  });
}

// How many windows Chrome has and how many tabs the kept window holds, for the log.
export async function describeWindows() {
  await load();
  const windows = await chrome.windows.getAll({ populate: true });
  const window = windows.find((each) => each.id === kept.windowId);
  return `windows ${windows.length}, capture window tabs ${window ? window.tabs.length : 0}`;
}
