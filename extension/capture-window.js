// The one window the extension opens the pages it captures in, kept for the connection. It is created once,
// unfocused, with a page that says what it is for; each session's tab is added to it without showing the window,
// and activated there so that Chrome keeps painting it. A window per session would be raised over the user's
// work at every check by most window managers, and creating and removing windows makes Chrome grow; a background
// tab in the user's own window is hidden, and Chrome then sometimes never delivers its screenshot.

const PAGE = chrome.runtime.getURL("capture-window.html");
const SIZE = { width: 1024, height: 768 };

let windowId = null;

chrome.windows.onRemoved.addListener((removed) => {
  if (removed === windowId) {
    windowId = null;
  }
});

function missing(error) {
  return /No (window|tab) with id/i.test(String(error && error.message));
}

// The kept window, if it is still open: after a service worker restart it is found by its page.
async function existingWindow() {
  if (windowId !== null) {
    try {
      await chrome.windows.get(windowId);
      return windowId;
    } catch (error) {
      windowId = null;
    }
  }
  const [page] = await chrome.tabs.query({ url: PAGE });
  windowId = page ? page.windowId : null;
  return windowId;
}

// A new tab in the kept window, active there, without raising or focusing the window.
export async function openCaptureTab() {
  let id = await existingWindow();
  if (id === null) {
    const created = await chrome.windows.create({ url: PAGE, focused: false, type: "normal", ...SIZE });
    windowId = id = created.id;
  }
  // A tab created active would show its window; activating it afterwards only switches the window's tab.
  const tab = await chrome.tabs.create({ windowId: id, url: "about:blank", active: false });
  await chrome.tabs.update(tab.id, { active: true });
  return tab;
}

// Closes the session's tab; one that is already gone counts as closed.
export async function closeCaptureTab(tabId) {
  try {
    await chrome.tabs.remove(tabId);
  } catch (error) {
    if (!missing(error)) {
      throw error;
    }
  }
}

// Closes the kept window, when Tavlen has gone away.
export async function closeCaptureWindow() {
  const id = await existingWindow();
  windowId = null;
  if (id === null) {
    return;
  }
  try {
    await chrome.windows.remove(id);
  } catch (error) {
    if (!missing(error)) {
      throw error;
    }
  }
}

// How many windows Chrome has and how many tabs the kept window holds, for the log.
export async function describeWindows() {
  const windows = await chrome.windows.getAll({ populate: true });
  const kept = windows.find((each) => each.id === windowId);
  return `windows ${windows.length}, capture window tabs ${kept ? kept.tabs.length : 0}`;
}
