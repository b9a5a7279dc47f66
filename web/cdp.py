"""A small client of Chromium's DevTools protocol over --remote-debugging-pipe, and a PNG
reader: what the browser tests need, from Python's standard library alone (no browser
download, no websocket package).

Chromium reads commands from its file descriptor 3 and writes answers and events to 4, each
message one JSON object followed by a NUL byte.
"""
import base64
import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

# Flags for a quiet, repeatable headless browser that asks the network for nothing.
CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--mute-audio",
    # WebGL with no GPU: ANGLE on SwiftShader, the software renderer Chromium ships.
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    # A page in a headless browser is never "hidden", but its timers must not be throttled either.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
]


class CdpError(Exception):
    pass


def find_chromium():
    for name in (os.environ.get("SNAPFIT_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Browser:
    """A headless Chromium with a fresh profile, driven over the pipe."""

    def __init__(self, chromium, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="snapfit-chromium-")
        flags = CHROMIUM_FLAGS + [f"--user-data-dir={self.profile}", "--remote-debugging-pipe"]
        # Chromium's sandbox refuses to start as root; a normal user keeps it.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        to_chrome_r, self._to_chrome = os.pipe()
        self._from_chrome, from_chrome_w = os.pipe()
        # The child's descriptors 3 and 4, whatever numbers the pipes got here.
        high_r, high_w = 100, 101
        os.dup2(to_chrome_r, high_r)
        os.dup2(from_chrome_w, high_w)
        os.close(to_chrome_r)
        os.close(from_chrome_w)

        def child_pipes():
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        self.log = open(os.path.join(self.profile, "chromium.log"), "w")
        self.proc = subprocess.Popen([chromium, *flags, *extra_flags, "about:blank"], stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=self.log, preexec_fn=child_pipes, pass_fds=(3, 4))
        os.close(high_r)
        os.close(high_w)
        self._buffer = b""
        self._next_id = 0
        self.console = {}  # session: the page's console warnings and errors, in order

    def close(self):
        try:
            self.send("Browser.close")
        except (CdpError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self._to_chrome)
        os.close(self._from_chrome)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def chromium_log(self):
        with open(os.path.join(self.profile, "chromium.log")) as f:
            return f.read()

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise CdpError("no answer from the browser in time")
            ready, _, _ = select.select([self._from_chrome], [], [], left)
            if not ready:
                continue
            chunk = os.read(self._from_chrome, 1 << 20)
            if not chunk:
                raise CdpError("the browser closed its pipe (crashed?)")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None, timeout=30):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_chrome, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            # Anything else is an event: only a page's console warnings and errors are kept.
            if "id" not in answer:
                self._keep_console(answer)
                continue
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise CdpError(f"{method}: {answer['error'].get('message')}")
                return answer.get("result", {})

    def _keep_console(self, event):
        params = event.get("params", {})
        if event.get("method") == "Log.entryAdded":
            level, text = params["entry"].get("level"), params["entry"].get("text", "")
        elif event.get("method") == "Runtime.consoleAPICalled":
            level = {"warning": "warning", "error": "error"}.get(params.get("type"))
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
        else:
            return
        if level in ("warning", "error"):
            self.console.setdefault(event.get("sessionId"), []).append(text)

    def new_page(self):
        """A tab in a browser context of its own: its storage starts empty and goes with it."""
        context = self.send("Target.createBrowserContext")["browserContextId"]
        target = self.send("Target.createTarget", {"url": "about:blank", "browserContextId": context})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, context, target, session)


class Page:
    def __init__(self, browser, context, target, session):
        self.browser = browser
        self.context = context
        self.target = target
        self.session = session
        self.name = None  # names the screenshots kept
        self.shots = 0
        self.send("Page.enable")  # scripts added for new documents run only with it
        # The browser's own warnings (autoplay, interventions) come by Log, the page's by Runtime.
        self.send("Log.enable")
        self.send("Runtime.enable")

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})
        self.browser.send("Target.disposeBrowserContext", {"browserContextId": self.context})
        self.browser.console.pop(self.session, None)

    def evaluate(self, expression):
        """The value of a JavaScript expression (awaited if it is a promise)."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise CdpError(f"{expression}: {result['exceptionDetails'].get('text')} "
                           f"{result['exceptionDetails'].get('exception', {}).get('description', '')}")
        return result["result"].get("value")

    def console(self):
        """The console's warnings and errors so far: the browser's and the page's own."""
        self.evaluate("0")  # reads what the browser has sent up to now
        return list(self.browser.console.get(self.session, []))

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def wait_for(self, expression, timeout, what):
        """Polls until the expression is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except CdpError:
                value = None  # the page is between documents
            if value:
                return value
            if time.monotonic() > deadline:
                raise CdpError(f"timed out after {timeout} s waiting for {what}")
            time.sleep(0.05)

    def screenshot(self, width, height, scale=1.0):
        """The page's top-left width x height CSS pixels as the screen shows them, at `scale`
        image pixels per device pixel: (image width, image height, rows of RGB tuples)."""
        clip = {"x": 0, "y": 0, "width": width, "height": height, "scale": scale}
        data = base64.b64decode(self.send("Page.captureScreenshot", {"format": "png", "clip": clip})["data"])
        # $SNAPFIT_WEB_SHOTS keeps each one, to look at what a test saw.
        folder = os.environ.get("SNAPFIT_WEB_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            self.shots += 1
            with open(os.path.join(folder, f"{self.name or 'page'}-{self.shots}.png"), "wb") as f:
                f.write(data)
        return read_png(data)

    def touch(self, kind, points):
        """One touch event: kind is touchStart, touchMove, touchEnd; points [(x, y)] in CSS px."""
        self.send("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})


    def mouse(self, kind, point):
        """One mouse event with the left button (held for mouseMoved): kind is mousePressed,
        mouseMoved or mouseReleased; point (x, y) in CSS px."""
        held = kind != "mouseReleased"
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": point[0], "y": point[1], "button": "left",
                                               "buttons": 1 if held else 0, "clickCount": 1})


def read_png(data):
    """Decodes an 8-bit RGB or RGBA PNG (what Chromium writes) into (width, height, rows)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"unsupported PNG (depth {depth}, colour type {colour}, interlace {interlace})")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else upper_left)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows
