// The end-to-end tests' stand-in for the extension's seams.js (SeamedExtension.h copies it over that file). A check's
// page address says what happens to it:
// - "end=<stage>-<how>": when the session reaches the stage ("loading", "settling", "capturing"), its tab is closed
//   ("tab"), its window is closed ("window") or the Cancel of Chrome's debugging bar is pressed ("cancel"); the
//   session goes on once it has noticed, so its next step meets the end;
// - "refuseCloses=<n>": Chrome refuses the next n tab closes, as it does while the user holds a tab drag;
// - "unpainted=1": the capture window is one Chrome never paints: the capture of the check's first pixel never
//   comes;
// - "uncaptured=1": the check's full-page capture never comes, as when Chrome takes too long over a long page;
// - "closeNextTab=1": the next check's tab is closed by the user the moment after it was made, before it is
//   the window's active one;
// - "closeWindows=<n>": the user closes the capture window just as each of the next n tabs is made in it, so Chrome
//   answers that no such window exists;
// - "busyBeforeCapture=<ms>": the service worker is busy for that long as the check's capture command arrives,
//   before it starts on it, as on a loaded machine;
// - "unsteadyWidth=<n>": Chrome lays the page out at another width while each of its next n captures is taken;
// - "unminimisable=1": the window manager ignores Chrome's minimising of the capture window, and its page stays
//   visible (Chrome hides the page of a window covered whole, as the tests' is);
// - "usersTab=1": as the check's capture begins, the user opens a tab of their own in its window;
// - "startArrivesLate=<ms>", "captureArrivesLate=<ms>": the check's start or capture command reaches the service
//   worker that long after Tavlen sent it, as when the machine held it back, so it has that much less time;
// - "busyAfterCapture=1": the service worker is busy until a second after the capture's limit as the capture's work
//   ends, so that its timer comes after the work, as a late timer does on a loaded machine;
// - "holdCleanup=1": the closing of the check's session waits at the detach of its debugger until the next check's
//   session is loading (or a minute has passed), as a close that takes long on a busy machine;
// - "warmUpPastLimit=1": the capture of the check's first pixel never comes, and the service worker is busy from its
//   start until the capture's limit has passed, so that the capture answers that it ran out of time about ten
//   seconds before the pixel's own bound ends. With "holdCleanup=1" the session's close then waits until that bound
//   has ended and the next check's session is loading, and the next check waits there until the close is done.
//
// Every tab and window the extension makes is logged ("seam: made a tab", "seam: made a window").

const removeTab = chrome.tabs.remove.bind(chrome.tabs);
let refusals = 0;
let unpainted = false;
let uncaptured = false;
let closeNextTab = false;
let windowCloses = 0;
let busyBeforeCapture = 0;
let unsteadyWidths = 0;
let narrowedRead = false;
let unminimisable = false;
let usersTab = false;
let captureArrivesLate = 0;
let busyAfterCapture = false;
let warmUpPastLimit = null; // {} when the check asks for it, { until } with its capture's limit once settling
// The session whose cleanup is held: { tabId, released, release, warmingUp, warmedUp, nextLoading }.
let held = null;

function log(...parts) {
  console.log("[tavlen] seam:", ...parts);
}

// The connection's messages reach the service worker's listener through this: a capture command can find the worker
// busy.
const connectNative = chrome.runtime.connectNative.bind(chrome.runtime);
chrome.runtime.connectNative = (...args) => {
  const port = connectNative(...args);
  return {
    name: port.name,
    postMessage: (message) => port.postMessage(message),
    disconnect: () => port.disconnect(),
    onDisconnect: port.onDisconnect,
    onMessage: {
      addListener: (listener) => port.onMessage.addListener((message, ...rest) => {
        arriveLate(message);
        if (busyBeforeCapture > 0 && message.type === "request" && message.request &&
            message.request.command === "capturePage") {
          const until = Date.now() + busyBeforeCapture;
          log(`the service worker is busy for ${busyBeforeCapture} ms as the capture command arrives`);
          busyBeforeCapture = 0;
          while (Date.now() < until) {
            // busy
          }
        }
        listener(message, ...rest);
      }),
    },
  };
};

// Moves a request's sending time back by the time it was held back, for the start its page address asks it of and for
// the check's capture.
function arriveLate(message) {
  if (message.type !== "request" || !message.request || !message.wait) {
    return;
  }
  let late = 0;
  if (message.request.command === "start") {
    late = Number(new URL(message.request.url).searchParams.get("startArrivesLate") || 0);
  } else if (message.request.command === "capturePage") {
    late = captureArrivesLate;
    captureArrivesLate = 0;
  }
  if (late > 0) {
    log(`the ${message.request.command} command arrives ${late} ms after Tavlen sent it`);
    message.wait.sentAt -= late;
  }
}

const createWindow = chrome.windows.create.bind(chrome.windows);
chrome.windows.create = (...args) => {
  log("made a window");
  return createWindow(...args);
};

const detach = chrome.debugger.detach.bind(chrome.debugger);
chrome.debugger.detach = async (target) => {
  if (held && held.tabId === target.tabId && !held.released) {
    const hold = held;
    log(`the cleanup of tab ${hold.tabId} waits for the next check`);
    await new Promise((resolve) => {
      hold.release = resolve;
      setTimeout(resolve, 60000);
    });
    hold.released = true;
    log(`the held cleanup of tab ${hold.tabId} goes on`);
  }
  return detach(target);
};

// Lets the held cleanup go on once the next check is loading and the held session's first pixel, if it is awaited,
// has met its bound.
function releaseHeldCleanupWhenDue(hold) {
  if (!hold.released && hold.nextLoading && (!hold.warmingUp || hold.warmedUp)) {
    hold.released = true;
    if (hold.release) {
      hold.release();
    }
  }
}

// At the next check's loading: the held cleanup goes on when due, and the next check waits until a session whose
// first pixel was awaited past its limit has closed its tab.
async function nextCheckLoading(hold) {
  hold.nextLoading = true;
  releaseHeldCleanupWhenDue(hold);
  if (!hold.warmingUp) {
    return;
  }
  log(`the next check waits until tab ${hold.tabId} is closed`);
  for (let waited = 0; waited < 20000; waited += 25) {
    if (await chrome.tabs.get(hold.tabId).then(() => false, () => true)) {
      log(`tab ${hold.tabId} is closed: the next check goes on`);
      return;
    }
    await delay(25);
  }
}

const updateWindow = chrome.windows.update.bind(chrome.windows);
chrome.windows.update = async (windowId, properties) => {
  if (unminimisable && properties && properties.state === "minimized") {
    log("the window manager ignored minimising the capture window");
    return chrome.windows.get(windowId);
  }
  return updateWindow(windowId, properties);
};

chrome.tabs.remove = (...tabs) => {
  if (refusals > 0) {
    refusals -= 1;
    console.log("[tavlen] seam: refused a tab close");
    return Promise.reject(new Error("Tabs cannot be edited right now (user may be dragging a tab)."));
  }
  return removeTab(...tabs);
};

const sendCommand = chrome.debugger.sendCommand.bind(chrome.debugger);
chrome.debugger.sendCommand = (target, method, params) => {
  if (warmUpPastLimit && warmUpPastLimit.until !== undefined && method === "Page.captureScreenshot" && params &&
      params.clip && params.clip.width === 1) {
    const { until } = warmUpPastLimit;
    warmUpPastLimit = null;
    log(`the service worker is busy for ${until - Date.now()} ms as the first pixel's capture begins, until past ` +
      "the capture's limit; the pixel never comes");
    while (Date.now() <= until) {
      // busy
    }
    if (held && held.tabId === target.tabId) {
      held.warmingUp = true;
    }
    return new Promise(() => {});
  }
  if (unpainted && method === "Page.captureScreenshot" && params && params.clip && params.clip.width === 1) {
    unpainted = false;
    console.log("[tavlen] seam: a capture that never comes");
    return new Promise(() => {});
  }
  if (uncaptured && method === "Page.captureScreenshot" && params && params.clip && params.clip.width > 1) {
    uncaptured = false;
    console.log("[tavlen] seam: a full capture that never comes");
    return new Promise(() => {});
  }
  if (unminimisable && method === "Runtime.evaluate" && params && params.expression === "document.visibilityState") {
    return Promise.resolve({ result: { type: "string", value: "visible" } });
  }
  if (narrowedRead && method === "Page.getLayoutMetrics") {
    narrowedRead = false;
    return sendCommand(target, method, params).then((metrics) => {
      log("the page was laid out 16 px narrower while it was captured");
      metrics.cssLayoutViewport.clientWidth -= 16;
      return metrics;
    });
  }
  return sendCommand(target, method, params);
};

const createTab = chrome.tabs.create.bind(chrome.tabs);
chrome.tabs.create = async (properties) => {
  log("made a tab");
  if (windowCloses > 0 && properties && properties.windowId !== undefined) {
    windowCloses -= 1;
    console.log("[tavlen] seam: the user closed the capture window");
    await chrome.windows.remove(properties.windowId);
  }
  return createTab(properties);
};

const updateTab = chrome.tabs.update.bind(chrome.tabs);
chrome.tabs.update = async (tabId, properties) => {
  if (closeNextTab && properties && properties.active) {
    closeNextTab = false;
    console.log("[tavlen] seam: the user closed the new tab");
    await removeTab(tabId);
  }
  return updateTab(tabId, properties);
};

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function pressCancelInDebuggingBar(session) {
  // Chrome detaches the debugger and tells the extension so; its own detach is not told, so the seam tells it.
  await detach({ tabId: session.tabId });
  session.debuggerDetached("canceled_by_user");
}

async function closeWindow(session) {
  const tab = await chrome.tabs.get(session.tabId);
  await chrome.windows.remove(tab.windowId);
}

const endings = {
  tab: (session) => removeTab(session.tabId),
  window: closeWindow,
  cancel: pressCancelInDebuggingBar,
};

export async function atStage(stage, session, workUntil) {
  const asked = new URL(session.url).searchParams;
  if (stage === "loading") {
    if (held && held.tabId !== session.tabId) {
      const hold = held;
      await nextCheckLoading(hold);
      held = null;
    }
    refusals = Number(asked.get("refuseCloses") || 0);
    unpainted = asked.get("unpainted") === "1";
    uncaptured = asked.get("uncaptured") === "1";
    closeNextTab = asked.get("closeNextTab") === "1";
    windowCloses = Number(asked.get("closeWindows") || 0);
    busyBeforeCapture = Number(asked.get("busyBeforeCapture") || 0);
    unsteadyWidths = Number(asked.get("unsteadyWidth") || 0);
    unminimisable = asked.get("unminimisable") === "1";
    usersTab = asked.get("usersTab") === "1";
    captureArrivesLate = Number(asked.get("captureArrivesLate") || 0);
    busyAfterCapture = asked.get("busyAfterCapture") === "1";
    warmUpPastLimit = asked.get("warmUpPastLimit") === "1" ? {} : null;
    if (asked.get("holdCleanup") === "1") {
      held = { tabId: session.tabId, released: false, release: null, warmingUp: false, warmedUp: false,
        nextLoading: false };
    }
  }
  if (stage === "settling" && warmUpPastLimit) {
    warmUpPastLimit.until = workUntil;
  }
  if (stage === "warmedUp" && held && held.tabId === session.tabId && held.warmingUp) {
    log(`the bound of tab ${session.tabId}'s first pixel has ended`);
    held.warmedUp = true;
    releaseHeldCleanupWhenDue(held);
  }
  if (stage === "captured" && busyAfterCapture) {
    busyAfterCapture = false;
    const until = workUntil + 1000;
    log(`the service worker is busy for ${until - Date.now()} ms as the capture's work ends, past its limit`);
    while (Date.now() < until) {
      // busy
    }
  }
  if (stage === "settling" && usersTab) {
    usersTab = false;
    const tab = await chrome.tabs.get(session.tabId);
    await createTab({ windowId: tab.windowId, url: "about:blank", active: false });
    log("the user opened a tab of their own in the capture window");
  }
  if (stage === "capturing" && unsteadyWidths > 0) {
    // The capture's first read of the layout came before this stage; its read after the screenshot sees the change.
    unsteadyWidths -= 1;
    narrowedRead = true;
  }
  const [at, how] = (asked.get("end") || "").split("-");
  if (at !== stage || !endings[how]) {
    return;
  }
  console.log(`[tavlen] seam: ending the check by its ${how} while ${stage}`);
  await endings[how](session);
  for (let waited = 0; !session.endReason && waited < 20000; waited += 10) {
    await delay(10);
  }
}
