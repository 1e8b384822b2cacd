// The extension's side of Tavlen's browser bridge: one native-messaging connection to TavlenBrowserHost,
// hello, pongs, the three commands and cancel, and status messages when a session ends on its own.
import {
  BrowserSession, SessionError, OutOfTime, OPERATIONS, commandTimes, throwIfNoTimeToStart,
} from "./session.js";
import { closeCaptureWindow } from "./capture-window.js";

const HOST_NAME = "org.tavlen.browser_host"; // "hostName" of Tavlen's config.json
const PROTOCOL_VERSION = 1;                   // "protocolVersion" of Tavlen's config.json
const VERSION = chrome.runtime.getManifest().version;
// Tavlen drops a connection silent for 30 s; it pings every 10 s, and this covers the rest.
const KEEPALIVE_MS = 20000;
// Pauses between attempts while Tavlen is not running; each attempt starts TavlenBrowserHost. The last stays.
const RECONNECT_DELAYS_MS = [250, 1000, 2000, 5000];
// Tavlen's own limit for a response is 32 MiB; a snapshot larger than this is refused here, not sent.
const MAXIMUM_SNAPSHOT_CHARACTERS = 30 * 1024 * 1024;

let connection = null; // { port, connectionId }
let reconnectAttempt = 0;
let reconnectTimer = null;
let lastSent = 0;
let session = null;   // the one browser session, a BrowserSession; its connection is the one whose Tavlen started it
let lastError = null; // a BrowserToolError reported with the status; cleared when a session starts or is closed

function log(...parts) {
  console.log("[tavlen]", ...parts);
}

function currentStatus() {
  return {
    state: session ? session.state : "idle",
    sessionId: session ? session.id : null,
    busy: session ? session.busy : false,
    operationsRemaining: session ? session.operationsRemaining : OPERATIONS,
    expiresAt: session ? session.expiresAt : null,
    lastError,
  };
}

function toolError(error) {
  if (error instanceof SessionError) {
    return { code: error.code, message: error.message };
  }
  return { code: "extension_error", message: String(error && error.message ? error.message : error) };
}

function post(target, message) {
  if (!target || target !== connection) {
    return false; // the connection this belongs to has ended
  }
  try {
    target.port.postMessage(message);
    lastSent = Date.now();
    return true;
  } catch (error) {
    log("sending failed:", String(error));
    return false;
  }
}

function envelope(target, type, fields) {
  return { v: PROTOCOL_VERSION, type, connectionId: target.connectionId, ...fields };
}

function respond(target, executionId, response) {
  post(target, envelope(target, "response", { executionId: executionId ?? null, response }));
}

function sendStatus(target, executionId) {
  post(target, envelope(target, "status", { executionId: executionId ?? null, status: currentStatus() }));
}

// The status as the current connection's Tavlen follows it: a session started over an earlier connection
// belongs to no execution it knows, so its news goes without one.
function reportStatus(executionId, startedOver) {
  if (connection && connection.connectionId) {
    sendStatus(connection, startedOver === connection ? executionId : null);
  }
}

function reportSession(reported) {
  reportStatus(reported.executionId, reported.connection);
}

// A session that ended without Tavlen asking (its tab or window closed, its debugger cancelled, it expired): Tavlen
// hears why at once, as "stopping", and "idle" once its tab is closed.
const owner = {
  ended(ended, code, message) {
    if (session !== ended) {
      return;
    }
    ended.state = "stopping";
    lastError = { code, message };
    reportSession(ended);
    closeSession(ended).then(() => reportSession(ended), () => reportSession(ended));
  },
  // A close that Chrome had refused went through later, or the user closed the tab meanwhile.
  closedLater(closed) {
    if (finishedClosing(closed)) {
      log("a session's tab closed after all");
      reportSession(closed);
      if (!connection) {
        closeCaptureWindow().catch(() => {});
      }
    }
  },
};

function finishedClosing(closed) {
  if (session !== closed) {
    return false;
  }
  session = null;
  lastError = null;
  return true;
}

async function closeSession(closing) {
  if (!closing) {
    return;
  }
  try {
    await closing.close();
  } catch (error) {
    if (session === closing && !closing.closed) {
      closing.state = "cleanup_failed";
      lastError = toolError(error);
    }
    throw error;
  }
  finishedClosing(closing);
}

// A session whose start or capture ran out of time: it is let go at once, so the answer says "idle" and goes
// without waiting for the close, which can take seconds on a busy machine (the tab's opening, the debugger's detach,
// closes Chrome refuses) while Tavlen's wait runs out. Tavlen then neither waits for the session nor cancels it;
// the close, run after the answer, touches only this session's tab and debugger, so a session started meanwhile
// goes on undisturbed.
function letGo(expired, afterAnswer) {
  finishedClosing(expired);
  afterAnswer.push(() => expired.close().catch((error) => {
    log("closing a session that ran out of time failed:", toolError(error).message);
  }));
}

async function startSession(executionId, url, viewport, times, afterAnswer) {
  if (session) {
    throw new SessionError("busy", "Another browser session is active in this Chrome profile.");
  }
  throwIfNoTimeToStart(times);
  const starting = new BrowserSession(executionId, viewport, owner);
  starting.connection = connection;
  session = starting;
  lastError = null;
  try {
    await starting.open(url, times);
  } catch (error) {
    if (error instanceof OutOfTime) {
      letGo(starting, afterAnswer);
    } else if (!starting.endReason) {
      // A session that ended on Chrome's side is being closed already, and reports when it is.
      await closeSession(starting).catch(() => {});
    }
    throw error;
  }
}

async function capture(sessionId, times, afterAnswer, clip) {
  if (!session || session.id !== sessionId) {
    throw new SessionError("no_session", "The browser session has ended. Start a new session.");
  }
  if (session.endReason) {
    throw session.endError();
  }
  const capturing = session;
  let snapshot;
  try {
    snapshot = clip ? await capturing.look(times, clip) : await capturing.capture(times);
  } catch (error) {
    if (error instanceof OutOfTime) {
      letGo(capturing, afterAnswer);
    }
    throw error;
  }
  if (snapshot.imageBase64.length > MAXIMUM_SNAPSHOT_CHARACTERS) {
    throw new SessionError("snapshot_too_large",
      "The captured page is too large to send. Capture a shorter page or use a smaller device scale factor.");
  }
  return snapshot;
}

async function handleRequest(target, message) {
  const request = message.request || {};
  const executionId = message.executionId ?? null;
  const times = commandTimes(message.wait);
  log(`request ${request.command}, sent ${Date.now() - times.askedAt} ms ago`);
  const afterAnswer = [];
  let outcome;
  try {
    switch (request.command) {
      case "status":
        outcome = { ok: true };
        break;
      case "start":
        await startSession(executionId, request.url, request.viewport, times, afterAnswer);
        outcome = { ok: true };
        break;
      case "capturePage":
        outcome = { ok: true, snapshot: await capture(request.sessionId, times, afterAnswer, request.clip) };
        break;
      default:
        throw new SessionError("unsupported_command", `Unknown command ${String(request.command)}.`);
    }
  } catch (error) {
    log(`${request.command} failed:`, toolError(error).message);
    outcome = { ok: false, error: toolError(error) };
  }
  const response = { requestId: request.requestId, status: currentStatus(), ok: outcome.ok };
  if (outcome.snapshot) {
    response.snapshot = outcome.snapshot;
  }
  if (outcome.error) {
    response.error = outcome.error;
  }
  const answeringAt = Date.now();
  respond(target, executionId, response);
  log(`answered ${request.command}: ${outcome.ok ? "ok" : outcome.error.code}, ${answeringAt - times.askedAt} ms ` +
    `after it was sent, posted at ${answeringAt} (${Date.now() - answeringAt} ms)`);
  for (const work of afterAnswer) {
    work();
  }
}

async function handleCancel(target, message) {
  const response = { requestId: message.requestId, status: null, ok: true };
  if (session && session.executionId === message.executionId) {
    try {
      await closeSession(session);
    } catch (error) {
      response.ok = false;
      response.error = toolError(error);
    }
  }
  response.status = currentStatus();
  if (!response.error) {
    delete response.error;
  }
  const answeringAt = Date.now();
  respond(target, message.executionId, response);
  log(`answered cancel: ${response.ok ? "ok" : response.error.code}, posted at ${answeringAt}`);
}

function handleMessage(target, message) {
  switch (message.type) {
    case "welcome":
      target.connectionId = message.connectionId;
      log("welcomed, selected:", message.selected);
      // Tavlen may start a session only once it knows this profile is idle.
      if (message.selected) {
        sendStatus(target, null);
      }
      break;
    case "selection":
      log("selected:", message.selected);
      break;
    case "ping":
      post(target, envelope(target, "pong", {}));
      break;
    case "request":
      handleRequest(target, message);
      break;
    case "cancel":
      handleCancel(target, message);
      break;
    case "unavailable":
      log("Tavlen is unavailable:", message.code, message.message);
      break;
    default:
      log("ignored a message of type", message.type);
  }
}

// Made once per service worker: concurrent connects must not make two identities.
let identity = null;
function profileIdentity() {
  if (!identity) {
    identity = loadIdentity();
  }
  return identity;
}

async function loadIdentity() {
  const stored = await chrome.storage.local.get("profileId");
  let profileId = stored.profileId;
  if (!profileId) {
    profileId = crypto.randomUUID();
    await chrome.storage.local.set({ profileId });
  }
  return { profileId, profileName: "Chromium" };
}

function scheduleReconnect() {
  if (reconnectTimer !== null) {
    return;
  }
  const delay = RECONNECT_DELAYS_MS[Math.min(reconnectAttempt, RECONNECT_DELAYS_MS.length - 1)];
  reconnectAttempt += 1;
  reconnectTimer = setTimeout(() => {
    reconnectTimer = null;
    connect();
  }, delay);
}

async function connect() {
  if (connection) {
    return;
  }
  const who = await profileIdentity();
  if (connection) {
    return;
  }
  let port;
  try {
    port = chrome.runtime.connectNative(HOST_NAME);
  } catch (error) {
    log("connectNative failed:", String(error));
    scheduleReconnect();
    return;
  }
  const target = { port, connectionId: null };
  connection = target;
  port.onMessage.addListener((message) => {
    // Only Tavlen's welcome says it is there: the host's "unavailable" answer, when Tavlen is not running, must
    // let the pauses between attempts grow.
    if (message.type === "welcome") {
      reconnectAttempt = 0;
    }
    handleMessage(target, message);
  });
  port.onDisconnect.addListener(() => {
    const reason = chrome.runtime.lastError ? chrome.runtime.lastError.message : "closed";
    log("disconnected:", reason);
    if (connection === target) {
      connection = null;
    }
    // Without Tavlen nobody owns the session: close its tab, and tell a Tavlen connected since that it is gone.
    // The capture window goes too, unless a session of a new connection has started in it meanwhile.
    const orphan = session;
    const closed = orphan
      ? closeSession(orphan).catch(() => {}).finally(() => reportStatus(null, null))
      : Promise.resolve();
    closed.finally(() => {
      if (!session) {
        closeCaptureWindow().catch(() => {});
      }
    });
    scheduleReconnect();
  });
  post(target, { v: PROTOCOL_VERSION, type: "hello", ...who, version: VERSION });
  log("connected as", who.profileId);
}

setInterval(() => {
  if (connection && connection.connectionId && Date.now() - lastSent >= KEEPALIVE_MS) {
    sendStatus(connection, session ? session.executionId : null);
  }
}, 5000);

// Wakes a service worker that Chrome stopped while it waited to reconnect.
chrome.alarms.create("reconnect", { periodInMinutes: 0.5 });
chrome.alarms.onAlarm.addListener(() => {
  if (reconnectTimer === null) {
    connect();
  }
});
chrome.runtime.onStartup.addListener(() => connect());
chrome.runtime.onInstalled.addListener(() => connect());
connect();
