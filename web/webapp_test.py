#!/usr/bin/env python3
"""The browser build as a web app: what web/serve sends, the manifest and icons, the service
worker's offline copy, options passed by `./play --web`, `?help`, and the download's size and
start-up time against their targets. Runs after web/browser_test.py (web/test), in the same
headless Chromium set-up.

    web/webapp_test.py [TEST ...]
"""
import gzip
import json
import os
import struct
import subprocess
import sys
import time
import unittest
import urllib.request

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import browser_test  # noqa: E402
import cdp  # noqa: E402

HERE = browser_test.HERE
BUILD = browser_test.BUILD
# What a first visit may download, compressed, in bytes.
BROTLI_BUDGET = 500 * 1024
GZIP_BUDGET = 650 * 1024
# The first level on screen, from the page's start.
FIRST_LEVEL_SECONDS = 1.0

browser = None


def setUpModule():
    global browser
    chromium = cdp.find_chromium()
    if not chromium:
        raise RuntimeError("no Chromium: scripts/deps.sh web installs it (or set SNAPFIT_CHROMIUM)")
    browser = cdp.Browser(chromium)


def tearDownModule():
    if browser:
        browser.close()


class Server:
    """web/serve on a free localhost port, with extra arguments (a query, game options)."""

    def __init__(self, *extra):
        self.process = subprocess.Popen([os.path.join(HERE, "serve"), "--port", "0", "--bind", "127.0.0.1", BUILD,
                                         *extra], stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline().split()
        if len(first) < 4 or first[0] != "serving":
            self.stop()
            raise RuntimeError(f"web/serve did not start: {first}")
        self.origin = f"http://127.0.0.1:{first[-1]}"

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()

    def get(self, path, encoding=None):
        request = urllib.request.Request(self.origin + path, headers={"Accept-Encoding": encoding or "identity"})
        with urllib.request.urlopen(request, timeout=10) as response:
            return response.headers, response.read()


def app_files():
    """The files the service worker keeps, as its script lists them."""
    with open(os.path.join(BUILD, "sw.js")) as f:
        for line in f:
            if line.startswith("const FILES = "):
                return [name for name in json.loads(line[len("const FILES = "):].rstrip().rstrip(";")) if name != "./"]
    raise AssertionError("sw.js lists no files")


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("not a PNG")
    return struct.unpack(">II", data[16:24])


class WebAppTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.page = browser.new_page()
        self.page.send("Emulation.setDeviceMetricsOverride", browser_test.PHONE)
        self.page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def tearDown(self):
        self.page.close()
        self.server.stop()

    def load(self, path, server=None):
        self.page.navigate((server or self.server).origin + path)
        self.page.wait_for("document.readyState === 'complete' && document.body.dataset.state !== 'loading'",
                           30, f"the page {path} to start")

    def wait_event(self, name, timeout=30):
        self.page.wait_for(f"snapfit.output.some(l => l.includes('\"event\":\"{name}\"'))", timeout,
                           f"the trace event {name}")
        return [json.loads(l) for l in self.page.evaluate("snapfit.output")
                if l.startswith('{"frame"') and f'"event":"{name}"' in l]


class Serving(WebAppTest):
    def test_each_file_is_sent_compressed_when_the_browser_takes_it(self):
        for name in ("snapfit.wasm", "snapfit.js", "snapfit.data", "index.html"):
            with open(os.path.join(BUILD, name), "rb") as f:
                plain = f.read()
            headers, body = self.server.get("/" + name, "gzip, deflate")
            self.assertEqual(headers["Content-Encoding"], "gzip", name)
            self.assertEqual(gzip.decompress(body), plain, name)
            headers, body = self.server.get("/" + name)
            self.assertIsNone(headers["Content-Encoding"], f"{name} plain to a browser that takes no encoding")
            self.assertEqual(body, plain, name)
        headers, _ = self.server.get("/snapfit.wasm", "br")
        self.assertEqual(headers["Content-Type"], "application/wasm")
        self.assertEqual(headers["Content-Encoding"], "br")

    def test_a_busy_port_is_one_clear_line(self):
        port = self.server.origin.rsplit(":", 1)[1]
        run = subprocess.run([os.path.join(HERE, "serve"), "--port", port, "--bind", "127.0.0.1", BUILD],
                             capture_output=True, text=True, timeout=10)
        self.assertNotEqual(run.returncode, 0)
        self.assertEqual(run.stderr.strip().splitlines(), [f"serve: port {port} is in use (another server?): "
                                                          "choose another with --port N"])

    def test_the_download_fits_its_budget(self):
        files = app_files()
        sizes = {}
        for suffix in (".br", ".gz"):
            total = 0
            for name in files:
                path = os.path.join(BUILD, name)
                total += os.path.getsize(path + suffix) if os.path.isfile(path + suffix) else os.path.getsize(path)
            sizes[suffix] = total
        print(f"\n  download: {sizes['.br'] / 1024:.0f} KB brotli, {sizes['.gz'] / 1024:.0f} KB gzip "
              f"({len(files)} files)", file=sys.stderr)
        self.assertLessEqual(sizes[".br"], BROTLI_BUDGET)
        self.assertLessEqual(sizes[".gz"], GZIP_BUDGET)


class InstallableApp(WebAppTest):
    def test_the_manifest_names_the_app_and_icons_that_exist_at_their_sizes(self):
        self.load("?headless&frames=1")
        href = self.page.evaluate("document.querySelector('link[rel=manifest]').href")
        manifest = json.loads(self.server.get("/" + href.rsplit("/", 1)[1])[1])
        self.assertEqual(manifest["name"], "Snapfit")
        self.assertIn(manifest["display"], ("fullscreen", "standalone"))
        self.assertEqual(manifest["start_url"], "./")
        # Held upright where the system lets an app ask; the page lays out either way regardless.
        self.assertEqual(manifest["orientation"], "portrait")
        purposes = set()
        for icon in manifest["icons"]:
            width, height = png_size(self.server.get("/" + icon["src"])[1])
            self.assertEqual(f"{width}x{height}", icon["sizes"], icon["src"])
            purposes.add(icon.get("purpose", "any"))
        self.assertTrue({"any", "maskable"} <= purposes)
        self.assertTrue(any(i["sizes"] == "512x512" for i in manifest["icons"]))
        favicon = self.page.evaluate("document.querySelector('link[rel=icon]').href")
        self.assertEqual(png_size(self.server.get("/" + favicon.split("/", 3)[3])[1]), (32, 32))

    def test_a_second_visit_plays_offline_from_the_service_workers_copy(self):
        self.load("?level=0&trace=/dev/stdout")
        self.wait_event("level_loaded")
        # The worker has the whole game once it controls the page.
        self.page.wait_for("navigator.serviceWorker.controller !== null", 30, "the service worker to take over")
        files = app_files()
        self.page.wait_for(f"caches.keys().then(k => Promise.all(k.map(n => caches.open(n).then(c => c.keys()))))"
                           f".then(all => all.some(r => r.length >= {len(files)}))", 30, "the offline copy")
        self.server.stop()
        with self.assertRaises(OSError):
            self.server.get("/index.html")
        self.load("?level=0&trace=/dev/stdout")
        self.assertEqual(self.wait_event("level_loaded")[0]["level"], 0)
        self.server = Server()  # for tearDown

    def test_help_is_one_column_on_a_phone_with_the_browsers_defaults(self):
        self.load("?help")  # on the phone of every test here, 360 CSS pixels wide
        self.page.wait_for("document.body.dataset.state === 'ended'", 30, "the run to end")
        self.assertEqual(self.page.evaluate("document.body.dataset.status"), "0")
        page = self.page.evaluate("""(() => {
            const m = document.getElementById('message');
            return {shown: !m.hidden, text: m.textContent, wide: m.scrollWidth, width: m.clientWidth,
                    pageWide: document.scrollingElement.scrollWidth, pageWidth: innerWidth,
                    blocks: [...m.children].map(b => [b.className, b.textContent,
                                                      b.getBoundingClientRect().left])};
        })()""")
        self.assertTrue(page["shown"])
        self.assertLessEqual(page["wide"], page["width"], "no line runs past the page's side")
        self.assertLessEqual(page["pageWide"], page["pageWidth"])
        options = [i for i, (kind, _, _) in enumerate(page["blocks"]) if kind == "option"]
        self.assertGreater(len(options), 20)
        for i in options:
            kind, text, left = page["blocks"][i + 1]
            self.assertEqual(kind, "help", f"the help under {page['blocks'][i][1]}")
            self.assertGreater(left, page["blocks"][i][2], "indented under its option")
        names = [page["blocks"][i][1] for i in options]
        self.assertIn("--level N", names)
        self.assertIn("--autoplay N", names)
        # The browser's own defaults, not the native window's.
        self.assertIn("(default: snapfit.prefs)", page["text"])
        self.assertNotIn("450x800", page["text"])
        self.assertNotIn("XDG_DATA_HOME", page["text"])

    def test_game_options_given_to_serve_reach_the_page(self):
        served = Server("--", "--level", "2", "--trace", "/dev/stdout", "--seed=3")
        try:
            self.load("/", served)
            self.assertEqual(self.page.evaluate("location.search"), "?level=2&trace=/dev/stdout&seed=3")
            self.assertEqual(self.wait_event("level_loaded")[0]["level"], 2)
        finally:
            served.stop()


class StartUp(WebAppTest):
    def test_the_first_level_is_on_screen_within_a_second_of_the_pages_start(self):
        # Marks the moment the page's console gets the first level's trace line.
        self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": """
            const log = console.log.bind(console);
            console.log = (line, ...rest) => {
              if (window.firstLevelAt === undefined && String(line).includes('"event":"level_loaded"'))
                window.firstLevelAt = performance.now();
              log(line, ...rest);
            };"""})
        self.load("?level=0&trace=/dev/stdout")
        seconds = self.page.wait_for("window.firstLevelAt", 30, "the first level") / 1000
        print(f"\n  first level on screen {seconds:.2f} s after the page's start", file=sys.stderr)
        self.assertLessEqual(seconds, FIRST_LEVEL_SECONDS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
