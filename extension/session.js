// One browser session: a temporary tab in the extension's capture window, driven through chrome.debugger at the
// requested viewport and device scale factor, captured whole with captureBeyondViewport, with the page tree built in
// the page.
import {
  openCaptureTab, closeCaptureTab, abandonCaptureWindow, describeWindows, keepPainting, minimiseUnattendedWindow,
  showUntilCapture,
} from "./capture-window.js";
import { atStage } from "./seams.js";

export const OPERATIONS = 20;           // "operations" of Tavlen's config.json: captures per session
const SESSION_MS = 300000;              // "sessionMs" of Tavlen's config.json: a session unused this long ends
// Every command is answered inside the wait Tavlen sends with it (35 s), counted from when Tavlen sent it, so a page
// that never finishes loading or capturing fails its own check and not the whole connection. The wait is counted
// from then, not from when the service worker got to the command: a busy worker or machine can hold a command back
// for many seconds (13 s were seen at load 20-28). An older Tavlen sends no wait; it waits 35 s all the same.
const TAVLEN_WAIT_MS = 35000;
// A start and a capture work until this long before the wait ends (25 s of Tavlen's 35): the rest is for the
// answer's way to Tavlen; one that runs out of time is answered first and its tab closed after the answer, since
// a close can take seconds on a busy machine. A capture's answer carries the image, up to 16 MB of text for a long
// page at device scale 2 (2560x30000 px); from the extension's postMessage to Tavlen's client it took 1.5 to 4.5 s
// (median 3.0 s, 12 runs at load 12 to 16 beside eight busy loops; AnswerMeasurement in the end-to-end tests), and
// a late answer costs the connection, so more than twice the worst. Such a capture takes Chrome about 10 s on a calm
// machine and over 25 s on a busy one.
const ANSWER_MS = 10000;
// A look at a part of the page is answered with a small image: this much of its wait is kept for its way to Tavlen.
const LOOK_ANSWER_MS = 3000;
// Of what is left, a look keeps this for its two frames and its screenshot, and waits for pictures only in the rest.
const LOOK_SHOT_MS = 1500;
// A page laid out at another width while it was captured is captured again, this many times in all, while the wait
// leaves time for another capture as long as the last.
const CAPTURE_ATTEMPTS = 3;
const DEFAULT_VIEWPORT = { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false };
// A full-page capture taken right after the load event repeats the first viewport like tiles; about 150 ms after
// the first paint it is right. Three times that, for slow machines.
const SETTLE_MS = 450;
// In a window Chrome does not show (minimised, or on another workspace), the first capture of a page beyond its
// viewport comes back as the window's own visible area repeated across and down the page; every capture after it
// is whole. So a capture of one pixel goes first: it costs a few hundred milliseconds.
const WARM_UP_CAPTURE = {
  format: "png", captureBeyondViewport: true, fromSurface: true, clip: { x: 0, y: 0, width: 1, height: 1, scale: 1 },
};
// That one pixel comes within a second, but for a window Chrome never paints (one that never appeared on the
// screen): then the window is not used again, and the check says so instead of waiting out its whole time.
const WARM_UP_MS = 10000;
// How long a page may take to hear that its window was minimised, or that its focus emulation ended; a capture goes
// on after either wait.
const HIDING_MS = 2000;
// How long images (lazy ones switched to eager loading) may take to load and be decoded before the capture goes on
// without them.
const LAZY_IMAGES_MS = 5000;
// A command that failed because the tab or its debugger went is answered with the reason Chrome then gives in an
// event; those events follow the failure within milliseconds, and this bounds the wait for one.
const END_NOTICE_MS = 2000;
// Chrome refuses to edit tabs while the user holds a tab drag. A close is tried again after these pauses before
// Tavlen hears that it failed (it waits two seconds for the answer), then in the background after the slower ones
// until the tab is gone.
const CLOSE_PAUSES_MS = [100, 200, 300];
const CLOSE_RETRY_MS = [1000, 2000, 5000];

export const PAGE_CLOSED = "The page was closed in Chrome.";
const WINDOW_CLOSED = "Tavlen's temporary Chrome window was closed.";
const CANCELLED_IN_BAR = "The check was cancelled in Chrome's debugging bar.";
const EXPIRED = "The browser session expired.";
const STOPPED = "The browser session was stopped.";
// The seconds count from when Tavlen asked.
const notLoaded = (ms) => `The page did not finish loading within ${Math.round(ms / 1000)} seconds.`;
const notCaptured = (ms) => `Chrome did not finish capturing the page within ${Math.round(ms / 1000)} seconds.`;
const unsteadyWidth = (times) => times > 1
  ? `Chrome changed the page's width each of the ${times} times it was captured.`
  : "Chrome changed the page's width while it was captured, too late in the check to capture it again.";
const NOT_PAINTED = "Chrome did not draw the page in Tavlen's temporary window. The next check opens a new window.";
const CLOSE_REFUSED = "Chrome did not let Tavlen close its temporary tab (a tab may be being dragged). Tavlen " +
  "closes it as soon as Chrome allows; closing Tavlen's temporary Chrome window ends it too.";

export class SessionError extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

// A start or capture that ran out of the time Tavlen gave it.
export class OutOfTime extends SessionError {
  constructor(message) {
    super("timed_out", message);
  }
}

const DEBUGGER_VERSION = "1.3";
const eventWaiters = new Map(); // tabId -> Set of { method, resolve, reject }

chrome.debugger.onEvent.addListener((source, method) => {
  const waiters = eventWaiters.get(source.tabId);
  if (!waiters) {
    return;
  }
  for (const waiter of [...waiters]) {
    if (waiter.method === method) {
      waiters.delete(waiter);
      waiter.resolve();
    }
  }
});

function failWaiters(tabId, error) {
  const waiters = eventWaiters.get(tabId);
  eventWaiters.delete(tabId);
  for (const waiter of waiters || []) {
    waiter.reject(error);
  }
}

function waitForEvent(tabId, method) {
  return new Promise((resolve, reject) => {
    if (!eventWaiters.has(tabId)) {
      eventWaiters.set(tabId, new Set());
    }
    eventWaiters.get(tabId).add({ method, resolve, reject });
  });
}

const sessions = new Map(); // tabId -> BrowserSession

chrome.tabs.onRemoved.addListener((tabId, removeInfo) => {
  const session = sessions.get(tabId);
  if (session) {
    session.tabRemoved(removeInfo && removeInfo.isWindowClosing ? WINDOW_CLOSED : PAGE_CLOSED);
  }
});

chrome.debugger.onDetach.addListener((source, reason) => {
  const session = sessions.get(source.tabId);
  if (session) {
    session.debuggerDetached(reason);
  }
});

function log(...parts) {
  console.log("[tavlen]", ...parts);
}

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The work, or the failure once ms have passed; the work itself is left to fail on its own.
function within(ms, work, failure) {
  let timer;
  const expired = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(failure), Math.max(0, ms));
  });
  return Promise.race([work, expired]).finally(() => clearTimeout(timer));
}

// Until when a start or capture works, and how it fails when that time has passed (its seconds count from when
// Tavlen asked).
function limitOf(times, sentence, answerMs = ANSWER_MS) {
  const workUntil = times.answerBy - answerMs;
  return { workUntil, failure: new OutOfTime(sentence(workUntil - times.askedAt)) };
}

// The work within its limit. Work that ends after the limit fails too: on a busy machine the timer can fire late,
// after the work, and its answer (a capture's image) would then reach Tavlen after it stopped waiting.
async function withinLimit(what, work, { workUntil, failure }) {
  const value = await within(workUntil - Date.now(), work, failure);
  const late = Date.now() - workUntil;
  if (late > 0) {
    log(`${what} ended ${late} ms after its limit: it fails`);
    throw failure;
  }
  return value;
}

// A start with no time left fails before it opens anything: a tab or window made now would only be closed again.
export function throwIfNoTimeToStart(times) {
  const { workUntil, failure } = limitOf(times, notLoaded);
  if (Date.now() >= workUntil) {
    log(`start asked for ${Date.now() - times.askedAt} ms ago: no time left to open the page`);
    throw failure;
  }
}

// When Tavlen asked for a command and when it stops waiting for the answer, on this worker's clock. Tavlen sends when
// it sent the command by the wall clock, which both share; the time since is bounded by the wait, so a clock set
// back or forward meanwhile costs at most the wait of one command. Without a wait (an older Tavlen) the command
// counts from now.
export function commandTimes(wait, now = Date.now()) {
  if (wait && Number.isSafeInteger(wait.sentAt) && Number.isSafeInteger(wait.ms) && wait.ms >= 0) {
    const askedAt = now - Math.min(Math.max(now - wait.sentAt, 0), wait.ms);
    return { askedAt, answerBy: askedAt + wait.ms };
  }
  return { askedAt: now, answerBy: now + TAVLEN_WAIT_MS };
}

function refusedByDrag(error) {
  return /cannot be edited right now/i.test(String(error && error.message));
}

// Width and height of a PNG from the first bytes of its base64 text (the IHDR chunk).
function pngSize(base64) {
  const bytes = atob(base64.slice(0, 44));
  const word = (at) => ((bytes.charCodeAt(at) << 24) | (bytes.charCodeAt(at + 1) << 16) |
    (bytes.charCodeAt(at + 2) << 8) | bytes.charCodeAt(at + 3)) >>> 0;
  return { width: word(16), height: word(20) };
}

// Switches lazy images to eager loading and waits (at most waitMs) until every image (with a clip, every image that
// meets it, in CSS px of the page) has loaded or failed and has then been decoded: a lazy image below the fold would
// otherwise stay empty in a full-page capture, and Chrome draws a large picture it decodes apart first without it, so
// that a capture made before the second drawing shows the page's background over part of the picture (a hidden page
// is only waited for until the bytes are in). Every image is also decoded as it is drawn. Gives how many images there were, and the addresses of those still loading (their
// bytes had not all arrived) and of those that could not be loaded.
const loadImages = (clip, waitMs) => `new Promise((resolve) => {
  ${imagesOf(clip)}
  for (const image of all) {
    if (image.loading === "lazy") image.loading = "eager";
    image.decoding = "sync";
  }
  const loaded = (image) => new Promise((done) => {
    if (image.complete) { done(); return; }
    image.addEventListener("load", done, { once: true });
    image.addEventListener("error", done, { once: true });
  });
  // A hidden page decodes nothing until it is drawn: there decode() settles only with the capture, and the pictures
  // are decoded as they are drawn.
  const decode = document.visibilityState !== "hidden";
  Promise.all(images.map((image) => loaded(image).then(() => decode ? image.decode().catch(() => {}) : undefined)))
    .then(() => resolve(report(false)));
  setTimeout(() => resolve(report(true)), ${waitMs});
})`;

// The images of the page (with a clip, those that meet it) and what loadImages reports of them: how many there are,
// the addresses of those still loading and of those that could not be loaded.
const imagesOf = (clip) => `
  const clip = ${JSON.stringify(clip || null)};
  const meets = (image) => {
    if (!clip) return true;
    const box = image.getBoundingClientRect();
    const left = box.left + window.scrollX;
    const top = box.top + window.scrollY;
    return left < clip.x + clip.width && clip.x < left + box.width && top < clip.y + clip.height &&
      clip.y < top + box.height;
  };
  const all = [...document.images];
  const images = all.filter(meets);
  const name = (image) => String(image.currentSrc || image.src || "").slice(0, 300);
  const report = (late) => ({
    images: images.length,
    loading: images.filter((image) => !image.complete).map(name),
    failed: images.filter((image) => image.complete && (image.currentSrc || image.src) && image.naturalWidth === 0)
      .map(name),
    late,
  });`;

// The same report at once, for a wait whose own timer the page did not fire in time.
const imagesNow = (clip) => `(() => {${imagesOf(clip)}
  return report(true);
})()`;

// Two frames, so that what was decoded is drawn. A hidden page draws none (and its timers are throttled to a second
// or more): there the capture itself draws the part.
const NEXT_FRAMES = `document.visibilityState === "hidden" ? false :
  new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))))`;
const FRAMES_MS = 200;

// The log names the pictures a capture is made without.
function logImages(what, value, waitMs = LAZY_IMAGES_MS) {
  if (!value) {
    return;
  }
  if (value.late) {
    log(`${what}: the images had not all loaded and been decoded within ${waitMs} ms`);
  }
  for (const address of value.loading || []) {
    log(`${what}: a picture was still loading (its bytes had not all arrived): ${address}`);
  }
  for (const address of value.failed || []) {
    log(`${what}: a picture could not be loaded: ${address}`);
  }
}

// A picture the capture was made without is named in the page tree's reasons too, so that Tavlen's log says so.
function namePicturesNotIn(tree, value) {
  const loading = (value && value.loading) || [];
  for (const address of loading) {
    tree.reasons.push(`A picture was still loading (its bytes had not all arrived): ${address}`);
  }
  if (loading.length > 0 && tree.status === "complete") {
    tree.status = "partial";
  }
}

// A look carries no page tree: Tavlen compares its pixels alone, and building the tree costs a walk of the page.
function lookTree(snapshotId, startedAt, finishedAt) {
  return {
    snapshotId, startedAt, finishedAt, status: "unavailable",
    reasons: ["A look at a part of the page carries no page tree."], nodes: [],
  };
}

export class BrowserSession {
  // owner.ended(session, code, message): the session ended without Tavlen asking (its tab or window closed, its
  // debugger cancelled, it expired); owner.closedLater(session): a close that had failed has since succeeded.
  constructor(executionId, viewport, owner) {
    this.id = `session-${crypto.randomUUID()}`;
    this.executionId = executionId;
    this.viewport = viewport || DEFAULT_VIEWPORT;
    this.url = null;
    this.state = "active";
    this.busy = true;
    this.operationsRemaining = OPERATIONS;
    this.expiresAt = null;
    this.owner = owner;
    this.tabId = null;
    this.tabOpening = null;   // the tab while it is being opened
    this.attached = false;
    this.tabGone = false;
    this.endReason = null;    // why it ended without Tavlen asking
    this.endNotices = [];
    this.closing = false;     // a close was asked for; the session takes no further step
    this.closed = false;
    this.closeRound = null;
    this.closeRetries = 0;
    this.retryTimer = null;
    this.expiryTimer = null;
  }

  get target() {
    return { tabId: this.tabId };
  }

  command(method, params) {
    return chrome.debugger.sendCommand(this.target, method, params || {});
  }

  touch() {
    this.expiresAt = Date.now() + SESSION_MS;
    clearTimeout(this.expiryTimer);
    this.expiryTimer = setTimeout(() => this.end(EXPIRED), SESSION_MS);
  }

  // The session ends on Chrome's side: recorded once, told to the owner, and every step waiting fails with it.
  end(message) {
    if (this.endReason || this.closing) {
      return;
    }
    this.endReason = message;
    clearTimeout(this.expiryTimer);
    for (const notice of this.endNotices.splice(0)) {
      notice();
    }
    if (this.tabId !== null) {
      failWaiters(this.tabId, this.endError());
    }
    log("session ended:", message);
    this.owner.ended(this, "stopped", message);
  }

  endError() {
    return new SessionError("stopped", this.endReason);
  }

  tabRemoved(message) {
    this.tabGone = true;
    if (this.closing) {
      // Closed by the user or with its window while a refused close waited for its next try.
      if (!this.closed && !this.closeRound) {
        this.finishClosing();
        this.owner.closedLater(this);
      }
      return;
    }
    this.end(message);
  }

  debuggerDetached(reason) {
    this.attached = false;
    if (this.closing) {
      return;
    }
    switch (reason) {
      case "canceled_by_user":
        this.end(CANCELLED_IN_BAR);
        break;
      case "target_closed":
        // The tab is going, and its removal says whether with its window; a tab still there lost its page.
        setTimeout(() => {
          chrome.tabs.get(this.tabId).then(
            () => this.end(`Chrome stopped the page's debugger (${reason}).`),
            () => this.end(PAGE_CLOSED));
        }, END_NOTICE_MS / 2);
        break;
      default:
        this.end(`Chrome stopped the page's debugger (${reason}).`);
    }
  }

  // One step of a command. A step that failed because the tab or its debugger went fails with the reason Chrome
  // gives for that; after any step, a session that ended or is being closed goes no further.
  async step(work) {
    let value;
    try {
      value = await work;
    } catch (error) {
      throw await this.failureOf(error);
    }
    this.throwIfOver();
    return value;
  }

  throwIfOver() {
    if (this.endReason) {
      throw this.endError();
    }
    if (this.closing) {
      throw new SessionError("stopped", STOPPED);
    }
  }

  async failureOf(error) {
    if (error instanceof SessionError && error.code !== "stopped") {
      return error;
    }
    if (!this.endReason && !this.closing && this.tabId !== null) {
      await new Promise((resolve) => {
        this.endNotices.push(resolve);
        setTimeout(resolve, END_NOTICE_MS);
      });
    }
    if (this.endReason) {
      return this.endError();
    }
    if (this.closing) {
      return new SessionError("stopped", STOPPED);
    }
    return error;
  }

  // Opens the page in a new tab of the capture window at the viewport and waits for its load event, within the
  // command's bound.
  open(url, times) {
    this.url = url;
    return withinLimit("start", this.opening(url), limitOf(times, notLoaded));
  }

  async opening(url) {
    const { width, height, deviceScaleFactor, mobile } = this.viewport;
    // A mobile viewport is asked for in device pixels; the page sees it in CSS pixels.
    const cssWidth = mobile ? Math.max(1, Math.round(width / deviceScaleFactor)) : width;
    const cssHeight = mobile ? Math.max(1, Math.round(height / deviceScaleFactor)) : height;
    this.tabOpening = openCaptureTab().then((tab) => {
      this.tabId = tab.id;
      sessions.set(tab.id, this);
      return tab;
    }, (error) => {
      // The user closed the new tab before it could be made the window's active one, or closed the capture window
      // again as the new one was being made.
      const message = String(error && error.message);
      if (/No tab with id/i.test(message)) {
        throw new SessionError("stopped", PAGE_CLOSED);
      }
      throw /No window with id/i.test(message) ? new SessionError("stopped", WINDOW_CLOSED) : error;
    });
    await this.step(this.tabOpening);
    this.touch();
    await this.step(chrome.debugger.attach(this.target, DEBUGGER_VERSION));
    this.attached = true;
    await this.step(this.command("Page.enable"));
    await this.step(keepPainting(this.target, log));
    await this.step(this.command("Emulation.setDeviceMetricsOverride",
      { width: cssWidth, height: cssHeight, deviceScaleFactor, mobile }));
    await this.step(this.command("Emulation.setScrollbarsHidden", { hidden: true }));
    const loaded = waitForEvent(this.tabId, "Page.loadEventFired");
    loaded.catch(() => {});
    const navigation = await this.step(this.command("Page.navigate", { url }));
    if (navigation.errorText) {
      throw new SessionError("navigation_failed", `Chrome could not open the page (${navigation.errorText}).`);
    }
    await this.step(atStage("loading", this));
    await this.step(loaded);
    this.busy = false;
  }

  capture(times) {
    this.throwIfOver();
    if (this.operationsRemaining <= 0) {
      throw new SessionError("operation_limit", "This browser session has no captures left. Start a new session.");
    }
    const limit = limitOf(times, notCaptured);
    if (Date.now() >= limit.workUntil) {
      log(`capture asked for ${Date.now() - times.askedAt} ms ago: no time left to capture`);
      throw limit.failure;
    }
    return withinLimit("capture", this.capturing(limit.workUntil), limit);
  }

  async capturing(workUntil) {
    this.busy = true;
    const started = Date.now();
    try {
      this.touch();
      this.operationsRemaining -= 1;
      const hidden = await this.hide();
      const imagesFrom = Date.now();
      const images = await this.step(this.imagesReady(null));
      const imagesReadyAt = Date.now();
      logImages("capture", images.result && images.result.value);
      await this.step(this.command("Runtime.evaluate",
        { expression: "document.fonts.ready.then(() => true)", awaitPromise: true }));
      await this.step(atStage("settling", this, workUntil));
      await this.minimiseUnattended();
      const settled = await this.settle();
      const warmingAt = Date.now();
      await this.step(this.warmUp());
      const settledAt = Date.now();
      let attemptAt = settledAt;
      let metrics;
      let width;
      let height;
      let shot;
      let capturedAt;
      let shotAt;
      let injection;
      for (let attempt = 1; ; ++attempt) {
        metrics = await this.step(this.command("Page.getLayoutMetrics"));
        const content = metrics.cssContentSize;
        width = Math.ceil(content.width);
        height = Math.ceil(content.height);
        await this.step(atStage("capturing", this));
        shot = await this.step(this.command("Page.captureScreenshot", {
          format: "png", captureBeyondViewport: true, fromSurface: true,
          clip: { x: 0, y: 0, width, height, scale: 1 },
        }));
        capturedAt = new Date().toISOString();
        shotAt = Date.now();
        [injection] = await this.step(
          chrome.scripting.executeScript({ target: { tabId: this.tabId }, files: ["page-tree.js"] }));
        const after = await this.step(this.command("Page.getLayoutMetrics"));
        if (Math.ceil(after.cssContentSize.width) !== width || Math.ceil(after.cssContentSize.height) !== height) {
          throw new SessionError("stale_snapshot", "The page changed while it was captured.");
        }
        // A page laid out at another width while it was captured leaves a strip of the image blank: it is captured
        // again, while the wait leaves time for a capture as long as this one.
        if (after.cssLayoutViewport.clientWidth === metrics.cssLayoutViewport.clientWidth) {
          break;
        }
        const took = Date.now() - attemptAt;
        log(`the layout viewport changed while it was captured (attempt ${attempt}, ${took} ms): ` +
          `${metrics.cssLayoutViewport.clientWidth} px, then ${after.cssLayoutViewport.clientWidth} px`);
        if (attempt >= CAPTURE_ATTEMPTS || Date.now() + took >= workUntil) {
          throw new SessionError("unsupported_geometry", unsteadyWidth(attempt));
        }
        attemptAt = Date.now();
      }
      const tab = await this.step(chrome.tabs.get(this.tabId));
      if (!/^https?:/i.test(tab.url || "")) {
        throw new SessionError("unsupported_page", "Only http and https pages can be captured.");
      }
      await this.step(atStage("captured", this, workUntil));
      const image = pngSize(shot.data);
      const snapshotId = crypto.randomUUID();
      const tree = injection.result;
      tree.snapshotId = snapshotId;
      namePicturesNotIn(tree, images.result && images.result.value);
      log(`capture: ${Date.now() - started} ms in all: page hidden ${hidden} ms, settle ${settled} ms, ` +
        `first pixel ${settledAt - warmingAt} ms, screenshot ${shotAt - attemptAt} ms, ` +
        `page tree ${Date.now() - shotAt} ms (${tree.nodes.length} nodes), image ${image.width}x${image.height}, ` +
        `${shot.data.length} base64 characters, images loaded and decoded ${imagesReadyAt - imagesFrom} ms`);
      return this.snapshotOf(tab, metrics, { x: 0, y: 0, width, height }, image, shot, snapshotId, capturedAt, tree);
    } finally {
      this.busy = false;
    }
  }

  // A second look at a part of the page (CSS px), once the images that meet it have loaded and been decoded: the
  // snapshot of that part alone, whose contentRect is the part, with no page tree (Tavlen compares only pixels).
  // A look belongs to the capture before it and does not count among the session's captures.
  look(times, clip) {
    this.throwIfOver();
    const limit = limitOf(times, notCaptured, LOOK_ANSWER_MS);
    if (Date.now() >= limit.workUntil) {
      log(`look asked for ${Date.now() - times.askedAt} ms ago: no time left to capture`);
      throw limit.failure;
    }
    return withinLimit("look", this.looking(clip, limit.workUntil), limit);
  }

  async looking(clip, workUntil) {
    this.busy = true;
    const started = Date.now();
    try {
      this.touch();
      // The pictures are waited for only as long as the look's own limit leaves time for its frames and screenshot.
      const imagesMs = Math.max(0, Math.min(LAZY_IMAGES_MS, workUntil - started - LOOK_SHOT_MS));
      const images = await this.step(this.imagesReady(clip, imagesMs));
      logImages("look", images.result && images.result.value, imagesMs);
      await this.step(within(FRAMES_MS, this.command("Runtime.evaluate", { expression: NEXT_FRAMES, awaitPromise: true }),
        null).catch(() => null));
      const decodedAt = Date.now();
      const metrics = await this.step(this.command("Page.getLayoutMetrics"));
      const shot = await this.step(this.command("Page.captureScreenshot", {
        format: "png", captureBeyondViewport: true, fromSurface: true,
        clip: { x: clip.x, y: clip.y, width: clip.width, height: clip.height, scale: 1 },
      }));
      const shotAt = Date.now();
      const capturedAt = new Date().toISOString();
      const tab = await this.step(chrome.tabs.get(this.tabId));
      if (!/^https?:/i.test(tab.url || "")) {
        throw new SessionError("unsupported_page", "Only http and https pages can be captured.");
      }
      const image = pngSize(shot.data);
      const snapshotId = crypto.randomUUID();
      const tree = lookTree(snapshotId, new Date(started).toISOString(), capturedAt);
      log(`look at ${clip.x},${clip.y} ${clip.width}x${clip.height}: ${Date.now() - started} ms in all: images ` +
        `${decodedAt - started} ms, screenshot ${shotAt - decodedAt} ms, image ${image.width}x${image.height}`);
      return this.snapshotOf(tab, metrics, clip, image, shot, snapshotId, capturedAt, tree);
    } finally {
      this.busy = false;
    }
  }

  // The images (those meeting the clip) loaded and decoded, bounded here too: a hidden page's own timer can fire
  // much later than asked.
  imagesReady(clip, waitMs = LAZY_IMAGES_MS) {
    const evaluating = this.command("Runtime.evaluate",
      { expression: loadImages(clip, waitMs), awaitPromise: true, returnByValue: true });
    return within(waitMs + FRAMES_MS, evaluating, null).catch((error) => {
      if (error !== null) {
        throw error;
      }
      // A hidden page's timer can fire much later than asked: the pictures still loading are named all the same.
      return within(FRAMES_MS, this.command("Runtime.evaluate", { expression: imagesNow(clip), returnByValue: true }),
        null).catch(() => ({ result: { value: { late: true } } }));
    });
  }

  snapshotOf(tab, metrics, contentRect, image, shot, snapshotId, capturedAt, pageTree) {
    const viewport = metrics.cssVisualViewport;
    return {
      url: tab.url,
      geometry: {
        width: viewport.clientWidth,
        height: viewport.clientHeight,
        pageX: viewport.pageX,
        pageY: viewport.pageY,
        offsetX: viewport.offsetX,
        offsetY: viewport.offsetY,
        // A mobile viewport's pixel scale is the device's.
        scale: this.viewport.mobile ? viewport.scale * this.viewport.deviceScaleFactor : viewport.scale,
        zoom: viewport.zoom ?? 1,
      },
      contentRect,
      imageWidth: image.width,
      imageHeight: image.height,
      imageBase64: shot.data,
      snapshotId,
      capturedAt,
      pageTree,
    };
  }

  // The capture of one pixel. A window it finds Chrome does not paint is not used again, but only while Tavlen still
  // waits for this session: one that ran out of time has answered and is being closed while its work goes on, and
  // the next check's tab can be in that window by the time this pixel's bound ends.
  async warmUp() {
    try {
      await within(WARM_UP_MS, this.command("Page.captureScreenshot", WARM_UP_CAPTURE),
        new SessionError("timed_out", NOT_PAINTED));
    } catch (error) {
      if (error instanceof SessionError && error.message === NOT_PAINTED) {
        if (this.closing || this.endReason) {
          log("the capture window did not paint for a session already over: it is kept");
        } else {
          log("the capture window did not paint: it is replaced");
          await abandonCaptureWindow(this.tabId);
        }
      }
      throw error;
    } finally {
      await atStage("warmedUp", this);
    }
  }

  // The page as it is after the delay, captured hidden (see showUntilCapture): in a minimised window, waits (bounded)
  // until the page counts as hidden. Returns how long that took.
  async hide() {
    const started = Date.now();
    if (!(await this.step(showUntilCapture(this.target)))) {
      return 0;
    }
    if (!(await this.untilHidden(started + HIDING_MS))) {
      log(`the page still counted as shown ${HIDING_MS} ms after the focus emulation ended: it is captured as it is`);
    }
    return Date.now() - started;
  }

  // Whether the page counts as hidden before the deadline.
  async untilHidden(deadline) {
    while (Date.now() < deadline) {
      const { result } = await this.step(this.command("Runtime.evaluate",
        { expression: "document.visibilityState", returnByValue: true }));
      if (result.value === "hidden") {
        return true;
      }
      await this.step(delay(25));
    }
    return false;
  }

  // Minimises the capture window when the user left it shown behind their own window, and waits (bounded) until the
  // page hears it, so that the capture is made as in the window minimised as it was made.
  // Either failure is only logged and the capture goes on in the window as it is: shown behind the user's window,
  // a capture came back with part of the page blank in 2 of 128 (on Xfce's compositor, after minutes there), where
  // failing would fail every check on a desktop that does not minimise windows.
  async minimiseUnattended() {
    const done = await this.step(minimiseUnattendedWindow(this.tabId).catch((error) => {
      log("the capture window could not be minimised: it is captured shown behind another window:",
        String(error && error.message));
      return null;
    }));
    if (done === "theirs") {
      log("the capture window holds a tab of the user's: it is theirs and left as it is");
    }
    if (done !== "minimised") {
      return;
    }
    log("the capture window was shown behind another window: minimised it");
    if (await this.untilHidden(Date.now() + HIDING_MS)) {
      return;
    }
    const { state } = await this.step(chrome.tabs.get(this.tabId).then((tab) => chrome.windows.get(tab.windowId)));
    log(`the capture window's page was still visible ${HIDING_MS} ms after it was minimised (the window is ` +
      `${state}): it is captured as it is`);
  }

  // Waits until SETTLE_MS after the page's first paint. A hidden page records no paint timing: there the wait
  // counts from now, after the load event and the fonts. Returns how long it waited.
  async settle() {
    const started = Date.now();
    const deadline = started + LAZY_IMAGES_MS;
    for (;;) {
      const { result } = await this.step(this.command("Runtime.evaluate", {
        expression: "[document.visibilityState, performance.now(), " +
          "...performance.getEntriesByType('paint').map((e) => e.startTime)]",
        returnByValue: true,
      }));
      const [visibility, now, ...paints] = result.value;
      if (visibility === "hidden" || paints.length > 0 || Date.now() >= deadline) {
        const from = paints.length > 0 ? Math.min(...paints) : now;
        await this.step(delay(Math.max(0, from + SETTLE_MS - now)));
        return Date.now() - started;
      }
      await this.step(delay(25));
    }
  }

  // Detaches the debugger and closes the tab, also one still being opened; a tab already gone counts as closed.
  // While Chrome refuses (a tab drag), the close is tried a few times within a second and then fails, and goes on
  // being tried in the background until the tab is gone. A second call while one runs joins it.
  close() {
    this.closing = true;
    clearTimeout(this.expiryTimer);
    if (!this.closeRound) {
      this.closeRound = this.closeOnce().finally(() => {
        this.closeRound = null;
      });
    }
    return this.closeRound;
  }

  async closeOnce() {
    if (this.tabId === null && this.tabOpening) {
      try {
        await this.tabOpening;
      } catch (error) {
        // no tab was opened
      }
    }
    if (this.closed) {
      return;
    }
    if (this.tabId === null) {
      this.closed = true;
      return;
    }
    failWaiters(this.tabId, this.endReason ? this.endError() : new SessionError("stopped", STOPPED));
    if (this.attached && !this.tabGone) {
      this.attached = false;
      try {
        await chrome.debugger.detach(this.target);
      } catch (error) {
        // not attached, or the tab is gone
      }
    }
    for (let attempt = 0; !this.tabGone; ++attempt) {
      try {
        await closeCaptureTab(this.tabId);
        break;
      } catch (error) {
        if (this.tabGone) {
          break;
        }
        if (attempt >= CLOSE_PAUSES_MS.length) {
          log("closing the tab failed:", String(error && error.message));
          this.retryLater();
          throw new SessionError("cleanup_failed", refusedByDrag(error) ? CLOSE_REFUSED :
            `The temporary tab could not be closed: ${String(error && error.message ? error.message : error)}`);
        }
        await delay(CLOSE_PAUSES_MS[attempt]);
      }
    }
    await this.finishClosing();
  }

  retryLater() {
    if (this.retryTimer !== null) {
      return;
    }
    const pause = CLOSE_RETRY_MS[Math.min(this.closeRetries, CLOSE_RETRY_MS.length - 1)];
    this.closeRetries += 1;
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      if (this.closed) {
        return;
      }
      this.close().then(() => this.owner.closedLater(this), () => {});
    }, pause);
  }

  async finishClosing() {
    if (this.closed) {
      return;
    }
    this.closed = true;
    clearTimeout(this.retryTimer);
    this.retryTimer = null;
    sessions.delete(this.tabId);
    eventWaiters.delete(this.tabId);
    try {
      log(`session closed: ${await describeWindows()}`);
    } catch (error) {
      // only the log line is lost
    }
  }
}
