#!/usr/bin/env python3
"""The browser build in a real browser: the page served by web/serve on a free localhost
port, loaded in headless Chromium as a phone (360 x 640 CSS pixels at 2 device pixels each,
touch; WideScreens also as a landscape phone, a tablet and a desktop), and checked through the
DevTools protocol, the browser's console included.

    web/browser_test.py [TEST ...]       (web/test builds the page first)

It tests the build in $SNAPFIT_WEB_BUILD (default build/web); TEST names a class or a method
(`LiveGame`, `SavedLevel.test_...`) to run only those. With $SNAPFIT_WEB_SHOTS set to a folder,
each screenshot a test takes is kept there as <test>-<n>.png, to look at what it saw.

The game's own trace (`?trace=/dev/stdout`) goes to the page's output, so the tests see what
the game saw: the level loaded, the strip's cards and the model's slots in drawable pixels,
the presses and drops.
"""
import json
import os
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import cdp  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(os.environ.get("SNAPFIT_WEB_BUILD") or os.path.join(HERE, "..", "build", "web"))
PHONE = {"width": 360, "height": 640, "deviceScaleFactor": 2, "mobile": True}
# The wider screens the page is seen on, each with the density the game should be told (drawn
# pixels an inch: CSS pixels an inch for the kind of device, times the drawn pixels per CSS pixel).
WIDE_SCREENS = [
    ("landscape phone", {"width": 915, "height": 412, "deviceScaleFactor": 2.625, "mobile": True}, 160 * 2),
    ("tablet", {"width": 1024, "height": 1366, "deviceScaleFactor": 2, "mobile": True}, 132 * 2),
    ("desktop", {"width": 1440, "height": 900, "deviceScaleFactor": 1, "mobile": False}, 96 * 1),
]
# A level of the autoplay takes a few hundred frames at 60 a second; software WebGL is slower.
RUN_TIMEOUT = 120

server = None
browser = None
origin = None


def setUpModule():
    global server, browser, origin
    chromium = cdp.find_chromium()
    if not chromium:
        raise RuntimeError("no Chromium: scripts/deps.sh web installs it (or set SNAPFIT_CHROMIUM)")
    server = subprocess.Popen([os.path.join(HERE, "serve"), "--port", "0", "--bind", "127.0.0.1", BUILD],
                              stdout=subprocess.PIPE, text=True)
    first = server.stdout.readline().split()
    if len(first) < 4 or first[0] != "serving":
        raise RuntimeError(f"web/serve did not start: {first}")
    origin = f"http://127.0.0.1:{first[-1]}"
    browser = cdp.Browser(chromium)


def tearDownModule():
    if browser:
        browser.close()
    if server:
        server.terminate()
        server.wait()


class PageTest(unittest.TestCase):
    """Each test gets a fresh tab of one browser, with storage of its own (empty at first)."""

    def setUp(self):
        self.page = browser.new_page()
        self.page.name = self.id().split(".", 1)[1]
        self.page.send("Emulation.setDeviceMetricsOverride", PHONE)
        self.page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def tearDown(self):
        self.page.close()

    def load(self, query):
        self.page.navigate(f"{origin}/{query}")
        self.page.wait_for("document.readyState === 'complete' && document.body.dataset.state !== 'loading'",
                           30, f"the page {query} to start")

    def state(self):
        return self.page.evaluate("document.body.dataset.state")

    def wait_ended(self):
        self.page.wait_for("document.body.dataset.state === 'ended'", RUN_TIMEOUT, "the run to end")
        return int(self.page.evaluate("document.body.dataset.status"))

    def output(self):
        return self.page.evaluate("snapfit.output")

    def trace(self):
        return [json.loads(line) for line in self.output() if line.startswith('{"frame"')]

    def events(self, name):
        return [e for e in self.trace() if e["event"] == name]

    def wait_event(self, name, count=1, timeout=15):
        self.page.wait_for(f"snapfit.output.filter(l => l.includes('\"event\":\"{name}\"')).length >= {count}",
                           timeout, f"{count} trace event(s) {name}")
        return self.events(name)

    def wait_frames(self, count):
        """Lets the page run `count` more frames (the game steps and draws once in each)."""
        self.page.evaluate(f"new Promise(done => {{ let left = {count};"
                           " const tick = () => --left > 0 ? requestAnimationFrame(tick) : done(true);"
                           " requestAnimationFrame(tick); })")

    def local_storage(self, key):
        return self.page.evaluate(f"localStorage.getItem({json.dumps(key)})")

    def strip_at_rest(self):
        """The cards as the strip shows them once the level's strip stops gliding."""
        self.wait_event("level_loaded")
        # A row that fits the screen is laid out at once; one that does not glides in and the
        # trace says when it comes to rest ("strip"). Either way half a second of frames is past
        # any glide, and the last of the two events is where the cards rest.
        self.wait_frames(30)
        shown = [e for e in self.trace() if e["event"] in ("level_loaded", "strip")]
        return shown[-1]["cards"]

    def canvas(self):
        return self.page.evaluate("(() => { const c = document.getElementById('canvas');"
                                  " const r = c.getBoundingClientRect();"
                                  " return {left: r.left, top: r.top, width: r.width, height: r.height,"
                                  " pixelsWide: c.width, pixelsHigh: c.height}; })()")

    def to_page(self, x, y):
        """The game's screen pixels (drawable, origin bottom-left) to the page's CSS pixels."""
        c = self.canvas()
        return (c["left"] + x * c["width"] / c["pixelsWide"],
                c["top"] + (c["pixelsHigh"] - y) * c["height"] / c["pixelsHigh"])


def play_the_level_by_touch(test, cards=None):
    """Drags each card by finger to its slot, up to the win."""
    cards = cards or test.strip_at_rest()
    slots = {s["type"]: s["screen"] for s in test.events("level_loaded")[0]["slots"]}
    for n in range(4):
        card = cards[0]
        LiveGame.drag(test, "touch", test.to_page(*LiveGame.centre(card)), test.to_page(*slots[card["type"]]))
        test.wait_event("drop", n + 1)
        if n < 3:
            test.wait_event("strip", n + 1)  # at rest again, closed up
            cards = test.events("strip")[-1]["cards"]
    test.wait_event("win")


def is_sky(pixel):
    r, g, b = pixel
    return b > 200 and b > r + 40


def is_pale(pixel):
    """The card bar's pale blue-grey, or the pale ground beside it: what the bottom of the
    screen shows, never the black of a page around a narrower canvas."""
    return all(channel >= 192 for channel in pixel) and max(pixel) - min(pixel) < 48


def largest_patch(rows, wanted):
    """The pixels (x, y) of the largest patch of touching pixels for which wanted(pixel) holds;
    a patch runs through white too, which is what lies on a banner."""
    height, width = len(rows), len(rows[0])
    seen = [[False] * width for _ in range(height)]
    best = []
    for y0 in range(height):
        for x0 in range(width):
            if seen[y0][x0] or not wanted(rows[y0][x0]):
                continue
            patch, todo = [], [(x0, y0)]
            seen[y0][x0] = True
            while todo:
                x, y = todo.pop()
                if wanted(rows[y][x]):
                    patch.append((x, y))
                for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if 0 <= nx < width and 0 <= ny < height and not seen[ny][nx] and \
                            (wanted(rows[ny][nx]) or min(rows[ny][nx]) > 225):
                        seen[ny][nx] = True
                        todo.append((nx, ny))
            if len(patch) > len(best):
                best = patch
    return best


def colours(rows, box):
    """Distinct colours (in steps of 32 per channel) in a box (x0, y0, x1, y1) of the image."""
    x0, y0, x1, y1 = (int(v) for v in box)
    return {tuple(c // 32 for c in rows[y][x]) for y in range(y0, y1) for x in range(x0, x1)}


class LiveGame(PageTest):
    def test_the_first_level_is_drawn_full_screen_where_the_game_lays_it_out(self):
        # Level number 1: on 0 the first-run guide darkens all but the first card.
        self.load("?level=1&trace=/dev/stdout")
        cards = self.strip_at_rest()
        c = self.canvas()
        self.assertEqual((c["width"], c["height"]), (PHONE["width"], PHONE["height"]), "fills the screen")
        self.assertEqual((c["pixelsWide"], c["pixelsHigh"]),
                         (PHONE["width"] * 2, PHONE["height"] * 2), "draws at the device's pixels")
        self.assertFalse(self.page.evaluate("document.scrollingElement.scrollHeight > innerHeight"), "no scrolling")
        self.assertEqual(self.page.evaluate("getComputedStyle(canvas).touchAction"), "none")

        # One image pixel per CSS pixel: enough to see, and quick to decode.
        width, height, rows = self.page.screenshot(PHONE["width"], PHONE["height"], 1 / PHONE["deviceScaleFactor"])
        sx, sy = width / PHONE["width"], height / PHONE["height"]
        r, g, b = rows[int(height * 0.03)][int(width * 0.1)]
        self.assertTrue(b > 200 and b > r + 40, f"blue sky at the top, got {(r, g, b)}")
        self.assertLessEqual(len(colours(rows, (width * 0.05, height * 0.02, width * 0.3, height * 0.08))), 2,
                             "the sky is one soft blend")

        # Every card the game reports shows a picture where it says; the bar beside the cards is plain.
        boxes = []
        for card in cards:
            x, y, w, h = card["screen"]
            left, top = self.to_page(x, y + h)
            right, bottom = self.to_page(x + w, y)
            inset_x, inset_y = (right - left) / 5, (bottom - top) / 5
            boxes.append(((left + inset_x) * sx, (top + inset_y) * sy, (right - inset_x) * sx, (bottom - inset_y) * sy))
        for card, box in zip(cards, boxes):
            self.assertGreaterEqual(len(colours(rows, box)), 4, f"card {card['id']} shows a picture at {box}")
        x0, y0, x1, y1 = boxes[0]
        plain = (width * 0.02, y0, width * 0.02 + (x1 - x0), y1)
        self.assertLess(plain[2], x0, "room on the bar left of the first card")
        bar = colours(rows, plain)
        self.assertEqual(len(bar), 1, "the card bar beside the cards is plain")
        self.assertTrue(all(channel >= 6 for channel in next(iter(bar))), f"the card bar is pale, got {bar}")

        # The page changes size (a phone turned, its address bar hidden): the game draws the
        # whole new canvas, so its far corner shows sky, not the black of a stale viewport.
        self.page.send("Emulation.setDeviceMetricsOverride", {**PHONE, "width": 400, "height": 720})
        self.page.wait_for("(c => c.width === 800 && c.height === 1440)(document.getElementById('canvas'))",
                           10, "the canvas to take the new size")
        self.wait_frames(3)
        width, height, rows = self.page.screenshot(400, 720, 1 / PHONE["deviceScaleFactor"])
        r, g, b = rows[int(height * 0.02)][int(width * 0.98)]
        self.assertTrue(b > 200 and b > r + 40, f"sky in the top right corner after the resize, got {(r, g, b)}")

        # A denser phone draws at two drawable pixels per CSS pixel at most; the page scales it.
        self.page.send("Emulation.setDeviceMetricsOverride", {**PHONE, "deviceScaleFactor": 3})
        self.page.wait_for("(c => c.width === %d && c.height === %d)(document.getElementById('canvas'))"
                           % (PHONE["width"] * 2, PHONE["height"] * 2), 10, "the canvas to keep two pixels per CSS pixel")

    def test_a_lost_webgl_context_is_drawn_again_once_given_back(self):
        # A phone's browser may take the context from a page in the background, and give it
        # back: everything the renderer made is then gone and must be made again. (Level number
        # 1: on 0 the first-run guide darkens the sky.)
        self.load("?level=1&trace=/dev/stdout")
        cards = self.strip_at_rest()
        self.page.evaluate("new Promise(done => { const c = document.getElementById('canvas');"
                           " c.addEventListener('webglcontextlost', () => done(true), {once: true});"
                           " (window.lose = c.getContext('webgl2').getExtension('WEBGL_lose_context')).loseContext();"
                           " })")
        self.wait_frames(3)
        self.page.evaluate("new Promise(done => { const c = document.getElementById('canvas');"
                           " c.addEventListener('webglcontextrestored', () => done(true), {once: true});"
                           " lose.restoreContext(); })")
        self.wait_frames(3)
        width, height, rows = self.page.screenshot(PHONE["width"], PHONE["height"], 1 / PHONE["deviceScaleFactor"])
        r, g, b = rows[int(height * 0.03)][int(width * 0.1)]
        self.assertTrue(b > 200 and b > r + 40, f"blue sky again, got {(r, g, b)}")
        x, y, w, h = cards[0]["screen"]
        left, top = self.to_page(x + w / 4, y + h * 3 / 4)
        right, bottom = self.to_page(x + w * 3 / 4, y + h / 4)
        sx, sy = width / PHONE["width"], height / PHONE["height"]
        self.assertGreaterEqual(len(colours(rows, (left * sx, top * sy, right * sx, bottom * sy))), 4,
                                "the first card's picture again")
        self.assertNotEqual(self.state(), "ended")

    def test_f1_switches_the_debug_view_and_the_hand_shows_a_touch(self):
        # Level number 1: on 0 the first-run guide darkens the sky and shows the hand itself.
        self.load("?level=1&hand&trace=/dev/stdout")
        cards = self.strip_at_rest()

        def dark_pixels():
            width, height, rows = self.page.screenshot(PHONE["width"], PHONE["height"], 1 / PHONE["deviceScaleFactor"])
            # The panel's corner, where the sky is otherwise.
            return sum(1 for y in range(8, 40) for x in range(8, 100) if max(rows[y][x]) < 110)

        def press_f1():
            for kind in ("keyDown", "keyUp"):
                self.page.send("Input.dispatchKeyEvent",
                               {"type": kind, "key": "F1", "code": "F1", "windowsVirtualKeyCode": 112})
            self.wait_frames(24)  # the key reaches the game and the view is drawn

        self.assertEqual(dark_pixels(), 0, "no panel before F1")
        press_f1()
        self.assertGreater(dark_pixels(), 1000, "the debug view's panel at the top-left")
        press_f1()
        self.assertEqual(dark_pixels(), 0, "gone again")

        # A finger on the sky: the hand's fingertip on it, its palm below.
        x, y = self.to_page(200, 900)
        self.page.touch("touchStart", [(x, y)])
        self.wait_frames(18)
        width, height, rows = self.page.screenshot(PHONE["width"], PHONE["height"], 1 / PHONE["deviceScaleFactor"])
        skin = sum(1 for yy in range(int(y) + 2, int(y) + 30) for xx in range(int(x) - 8, int(x) + 8)
                   if rows[yy][xx][0] > 220 and 180 < rows[yy][xx][1] < 230 and 140 < rows[yy][xx][2] < 205)
        self.page.touch("touchEnd", [])
        self.assertGreater(skin, 20, "the pointing finger under the touch")

    def test_the_systems_reduced_motion_setting_reaches_the_game(self):
        # Each row: the system's setting, the query, whether the game reduces its motion.
        for media, query, reduced in (("no-preference", "", 0), ("reduce", "", 1),
                                      ("no-preference", "&reduce-motion", 1)):
            with self.subTest(media=media, query=query):
                self.page.send("Emulation.setEmulatedMedia",
                               {"features": [{"name": "prefers-reduced-motion", "value": media}]})
                self.load("?level=1&trace=/dev/stdout" + query)
                self.wait_event("level_loaded")
                self.assertEqual(self.page.evaluate("Module._snapfit_reduced_motion()"), reduced)

    def test_a_drag_from_a_card_to_its_slot_fits_the_piece(self):
        # Each row: what the player drags with (a finger; the mouse of a desktop browser).
        for pointer in ("touch", "mouse"):
            with self.subTest(pointer=pointer):
                self.load("?level=0&trace=/dev/stdout")
                card = self.strip_at_rest()[0]
                slot = next(s for s in self.events("level_loaded")[0]["slots"] if s["type"] == card["type"])
                self.drag(pointer, self.to_page(*self.centre(card)), self.to_page(*slot["screen"]))
                drop = self.wait_event("drop")[0]
                self.assertEqual((drop["type"], drop["slot"], drop["success"]), (card["type"], card["type"], True))
                self.assertEqual(self.wait_event("match_event")[0]["success"], True)
                self.assertEqual([e["id"] for e in self.events("card_pressed")], [card["id"]])

    def test_a_tap_on_a_card_presses_it_once(self):
        # The piece appears and, lifted over the strip, goes back. A browser makes up mouse
        # events for a tap whose touch the page did not take: they must not press it again.
        self.load("?level=0&trace=/dev/stdout")
        card = self.strip_at_rest()[-1]
        self.page.touch("touchStart", [self.to_page(*self.centre(card))])
        self.wait_event("card_pressed")
        self.page.touch("touchEnd", [])
        self.assertEqual(self.wait_event("drop")[0]["success"], False)
        self.wait_frames(30)  # time for a made-up mouse press to reach the game, were there one
        self.assertEqual([e["id"] for e in self.events("card_pressed")], [card["id"]])

    def drag(self, pointer, start, end, steps=10):
        """Presses at start (until the game reports the card pressed), moves to end in steps a
        couple of frames apart, lifts there."""
        path = [(start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
                for i in range(1, steps + 1)]
        pressed = len(self.events("card_pressed"))
        if pointer == "touch":
            self.page.touch("touchStart", [start])
            self.wait_event("card_pressed", pressed + 1)
            for point in path:
                self.wait_frames(2)
                self.page.touch("touchMove", [point])
            self.wait_frames(2)
            self.page.touch("touchEnd", [])
        else:
            self.page.mouse("mousePressed", start)
            self.wait_event("card_pressed", pressed + 1)
            for point in path:
                self.wait_frames(2)
                self.page.mouse("mouseMoved", point)
            self.wait_frames(2)
            self.page.mouse("mouseReleased", end)

    @staticmethod
    def centre(card):
        x, y, w, h = card["screen"]
        return x + w / 2, y + h / 2


# What the browser says in the console when a page tries to start its sound, or to vibrate,
# before its user has touched it.
AUTOPLAY_WARNINGS = ("AudioContext was not allowed to start", "Blocked call to navigator.vibrate")


class WideScreens(PageTest):
    """A landscape phone, a tablet and a desktop browser: the canvas fills each, and the game
    lays it out as its native window lays out a screen of that size and density."""

    def emulate(self, screen):
        self.page.send("Emulation.setDeviceMetricsOverride", screen)
        self.page.send("Emulation.setTouchEmulationEnabled", {"enabled": screen["mobile"], "maxTouchPoints": 5})

    def screenshot(self):
        """One image pixel per CSS pixel."""
        c = self.canvas()
        width, height, rows = self.page.screenshot(c["width"], c["height"], 1 / self.page.evaluate("devicePixelRatio"))
        return width, height, rows

    def assert_filled_to_the_edges(self, rows, width, height, what):
        # Sky along the top and pale ground or the card bar along the bottom, right to both
        # sides: no black.
        for x in (1, width // 2, width - 2):
            self.assertTrue(is_sky(rows[int(height * 0.01)][x]), f"{what}: sky at the top, x {x}: "
                                                                  f"{rows[int(height * 0.01)][x]}")
            self.assertTrue(is_pale(rows[height - 2][x]), f"{what}: pale at the bottom, x {x}: "
                                                         f"{rows[height - 2][x]}")

    def test_each_screen_is_filled_and_laid_out_wide(self):
        for name, screen, dpi in WIDE_SCREENS:
            with self.subTest(screen=name):
                self.emulate(screen)
                # Level number 1: on 0 the first-run guide darkens the sky.
                self.load("?level=1&trace=/dev/stdout&record=/dev/stdout")
                cards = self.strip_at_rest()
                c = self.canvas()
                ratio = min(screen["deviceScaleFactor"], 2)
                self.assertEqual((c["left"], c["top"], c["width"], c["height"]),
                                 (0, 0, screen["width"], screen["height"]), "the canvas fills the page")
                self.assertEqual((c["pixelsWide"], c["pixelsHigh"]),
                                 (round(screen["width"] * ratio), round(screen["height"] * ratio)))
                # What the game was told of its screen, as a recording's first line keeps it.
                header = next(json.loads(l) for l in self.output() if l.startswith('{"snapfit"'))
                self.assertEqual(header["screen"], [c["pixelsWide"], c["pixelsHigh"]])
                self.assertAlmostEqual(header["dpi"], dpi, places=3)

                width, height, rows = self.screenshot()
                self.assert_filled_to_the_edges(rows, width, height, name)
                # The strip: its cards in a row centred along the bottom, each showing its picture.
                boxes = []
                for card in cards:
                    x, y, w, h = card["screen"]
                    left, top = self.to_page(x + w / 5, y + h * 4 / 5)
                    right, bottom = self.to_page(x + w * 4 / 5, y + h / 5)
                    boxes.append((left, top, right, bottom))
                    self.assertGreaterEqual(len(colours(rows, boxes[-1])), 4, f"{name}: card {card['id']}")
                middle = (boxes[0][0] + boxes[-1][2]) / 2
                self.assertAlmostEqual(middle / width, 0.5, delta=0.02, msg=f"{name}: the row's middle")
                self.assertGreater(min(b[1] for b in boxes), height * 0.75, f"{name}: the strip is at the bottom")
                # The model: its slots about the middle of the screen, above the strip.
                slots = [self.to_page(*s["screen"]) for s in self.events("level_loaded")[0]["slots"]]
                self.assertAlmostEqual(sum(x for x, _ in slots) / len(slots) / width, 0.5, delta=0.15,
                                       msg=f"{name}: the model's slots {slots}")
                self.assertTrue(all(y < min(b[1] for b in boxes) for _, y in slots), f"{name}: {slots}")

    def test_turning_a_phone_lays_the_game_out_again_at_once(self):
        upright = {"width": 412, "height": 915, "deviceScaleFactor": 2.625, "mobile": True}
        self.emulate(upright)
        self.load("?level=1&trace=/dev/stdout")  # on 0 the first-run guide darkens the sky
        self.strip_at_rest()
        self.emulate({**upright, "width": 915, "height": 412})
        self.page.wait_for("(c => c.width === 1830 && c.height === 824)(document.getElementById('canvas'))",
                           10, "the canvas to take the turned screen")
        self.wait_frames(3)
        width, height, rows = self.screenshot()
        self.assert_filled_to_the_edges(rows, width, height, "turned")
        # The cards' row stays in the middle of the bottom, not where the upright screen had it.
        row = height - round(height * 0.08)
        ink = [x for x in range(width) if not is_pale(rows[row][x])]
        self.assertTrue(ink, "the cards along the bottom")
        self.assertAlmostEqual((ink[0] + ink[-1]) / 2 / width, 0.5, delta=0.03)

    def test_the_win_panel_stands_beside_the_model_with_its_banners_stars(self):
        # Played by touch, so the panel stays until continue is pressed.
        self.emulate(WIDE_SCREENS[0][1])
        self.load("?level=0&trace=/dev/stdout")
        play_the_level_by_touch(self)
        self.wait_event("panel_shown")
        self.wait_frames(30)  # eased in
        width, height, rows = self.screenshot()
        # The banner is the screen's largest patch of amber (#ffb300; sparks may be amber too);
        # its stars are white on it.
        amber = largest_patch(rows, lambda p: p[0] > 235 and 155 < p[1] < 200 and p[2] < 60)
        self.assertGreater(len(amber), 500, "the banner is on screen")
        x0, x1 = min(x for x, _ in amber), max(x for x, _ in amber)
        y0, y1 = min(y for _, y in amber), max(y for _, y in amber)
        self.assertGreater((x0 + x1) / 2, width * 0.55, "the panel takes the right of a wide screen")
        inset_x, inset_y = (x1 - x0) // 8, (y1 - y0) // 5
        stars = sum(1 for y in range(y0 + inset_y, y1 - inset_y) for x in range(x0 + inset_x, x1 - inset_x)
                    if min(rows[y][x]) > 225)
        self.assertGreater(stars, 30, "white stars on the banner")
        self.assertEqual([l for l in self.output() if "lacks" in l], [], "the page's fonts hold every character")


class Sound(PageTest):
    """The page's sound: Emscripten's OpenAL on Web Audio, started by the first real touch, and
    the phone's vibrations, asked for only once the page may."""

    def setUp(self):
        super().setUp()
        # Each call the page makes to navigator.vibrate, kept beside the browser's own answer.
        self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.vibrateCalls = [];
            const real = navigator.vibrate && navigator.vibrate.bind(navigator);
            navigator.vibrate = (ms) => { window.vibrateCalls.push(ms); return real ? real(ms) : false; };"""})

    def autoplay_warnings(self):
        return [line for line in self.page.console() if any(w in line for w in AUTOPLAY_WARNINGS)]

    def audio(self):
        return self.page.evaluate("snapfit.audio()")

    def tap(self, point):
        self.page.touch("touchStart", [point])
        self.wait_frames(3)  # a tap the game sees held for a few frames
        self.page.touch("touchEnd", [])

    def speaker(self):
        """The speaker button's centre in CSS pixels: 110 units square, 40 from the right edge
        and 70 from the top of the 1080 x 1920 reference, which fits the canvas whole."""
        c = self.canvas()
        scale = min(c["width"] / 1080, c["height"] / 1920)
        return c["left"] + c["width"] - 95 * scale, c["top"] + 125 * scale

    def test_the_level_played_by_touch_is_heard(self):
        self.load("?level=0&trace=/dev/stdout")
        cards = self.strip_at_rest()
        self.assertEqual((self.audio()["context"], self.audio()["sounding"]), ("none", 0),
                         "the sound starts at the first touch; the level loads in silence")
        play_the_level_by_touch(self, cards)
        # The touches resumed the page's sound; the win's fireworks play on under the panel.
        self.page.wait_for("snapfit.audio().context === 'running' && snapfit.audio().voices > 0", 10,
                           "the audio context running with a voice playing")
        self.assertGreater(self.audio()["sounding"], 0)
        self.assertEqual(self.page.evaluate("window.vibrateCalls"), [40, 40, 40, 40, 300],
                         "a touched page vibrates at each snap and the win")
        self.assertEqual(self.autoplay_warnings(), [])

    def test_the_speaker_button_and_the_m_key_mute_the_game(self):
        self.load("?level=0&trace=/dev/stdout")
        cards = self.strip_at_rest()
        self.tap(self.speaker())
        self.page.wait_for("snapfit.audio().muted", 5, "the speaker button to mute")
        before = self.audio()["sounding"]
        self.tap(self.to_page(*LiveGame.centre(cards[0])))
        self.wait_event("drop")
        self.wait_frames(30)  # past the moment the press's and the refusal's sounds would start
        self.assertEqual(self.audio()["sounding"], before, "muted, a press sends no sound")
        self.tap(self.speaker())
        self.page.wait_for("!snapfit.audio().muted", 5, "the speaker button to unmute")
        for kind in ("keyDown", "keyUp"):
            self.page.send("Input.dispatchKeyEvent", {"type": kind, "key": "m", "code": "KeyM", "text": "m"})
        self.page.wait_for("snapfit.audio().muted", 5, "the M key to mute")

    def test_an_autoplay_left_alone_asks_for_no_sound_and_no_vibration(self):
        # The game still asks for each snap's and the win's vibration; the page, untouched,
        # passes none on, and starts no sound that the browser would refuse.
        self.load("?level=0&autoplay=1")
        self.assertEqual(self.wait_ended(), 0, "\n".join(self.output()[-20:]))
        self.assertEqual(self.page.evaluate("snapfit.vibrations"), [40, 40, 40, 40, 300])
        self.assertEqual(self.page.evaluate("window.vibrateCalls"), [])
        self.assertEqual(self.audio()["context"], "none")
        self.assertEqual(self.autoplay_warnings(), [])

    def test_a_key_starts_the_sound_as_a_touch_does(self):
        # Pressed as the page comes up: the game starts its sound then, or as it starts running.
        self.page.navigate(f"{origin}/?level=0&trace=/dev/stdout")
        self.page.wait_for("document.readyState !== 'loading'", 30, "the page")
        self.assertEqual(self.audio()["context"], "none")
        for kind in ("keyDown", "keyUp"):
            self.page.send("Input.dispatchKeyEvent", {"type": kind, "key": "a", "code": "KeyA", "text": "a"})
        self.wait_event("level_loaded")
        self.page.wait_for("snapfit.audio().context === 'running'", 10, "the sound to start")
        self.assertEqual(self.autoplay_warnings(), [])


class SavedLevel(PageTest):
    def test_autoplay_wins_the_level_saves_the_next_and_the_next_visit_starts_there(self):
        # An automated run keeps a player's store only when told to.
        self.load("?level=0&autoplay=1")
        self.assertEqual(self.wait_ended(), 0, "\n".join(self.output()[-20:]))
        self.assertIsNone(self.local_storage("snapfit.prefs"), "autoplay leaves the player's level alone")
        self.load("?level=0&autoplay=1&prefs=snapfit.prefs")
        self.assertEqual(self.wait_ended(), 0, "\n".join(self.output()[-20:]))
        self.assertEqual(json.loads(self.local_storage("snapfit.prefs")), {"g_l": 1})

        self.load("?trace=/dev/stdout")
        self.assertEqual(self.wait_event("level_loaded")[0]["level"], 1)
        self.page.evaluate("snapfit.quit()")
        self.assertEqual(self.wait_ended(), 0)

    def test_hiding_the_tab_saves_the_level(self):
        # A phone's browser drops a hidden tab without a quit: the pause is the last word.
        self.load("?level=2&trace=/dev/stdout")
        self.wait_event("level_loaded")
        self.assertIsNone(self.local_storage("snapfit.prefs"), "nothing saved before the pause")
        self.page.evaluate("""(() => {
            Object.defineProperty(document, 'hidden', {get: () => true, configurable: true});
            Object.defineProperty(document, 'visibilityState', {get: () => 'hidden', configurable: true});
            document.dispatchEvent(new Event('visibilitychange'));
        })()""")
        self.assertEqual(json.loads(self.local_storage("snapfit.prefs") or "null"), {"g_l": 2})
        self.assertEqual(self.state(), "running")

    def test_an_unreadable_saved_value_is_kept_aside_and_the_game_starts_empty(self):
        self.load("?version")  # a document of the origin, to reach its storage
        self.wait_ended()
        self.page.evaluate("localStorage.setItem('snapfit.prefs', '{\"g_l\": 2')")
        self.load("?trace=/dev/stdout")
        self.assertEqual(self.wait_event("level_loaded")[0]["level"], 0)
        warnings = [line for line in self.output() if "unreadable" in line]
        self.assertEqual(warnings, ["warning: preference key snapfit.prefs is unreadable (not a JSON object); "
                                    "kept as snapfit.prefs.corrupt, starting with no saved values"])
        self.assertEqual(self.local_storage("snapfit.prefs.corrupt"), '{"g_l": 2')
        self.page.evaluate("snapfit.quit()")
        self.assertEqual(self.wait_ended(), 0)
        self.assertEqual(json.loads(self.local_storage("snapfit.prefs")), {"g_l": 0})

    def test_keys_the_game_does_not_read_are_kept_and_a_value_over_a_megabyte_is_kept_aside_unread(self):
        self.load("?version")
        self.wait_ended()
        self.page.evaluate("""localStorage.setItem('snapfit.prefs',
            '{"x": {"a": [1, "b"]}, "g_l": 5000000000}')""")
        self.load("?trace=-")
        self.assertEqual(self.wait_event("level_loaded")[0]["level"], 1000000000, "the nearer end of the range")
        self.page.evaluate("snapfit.quit()")
        self.assertEqual(self.wait_ended(), 0)
        self.assertEqual(self.local_storage("snapfit.prefs"), '{\n  "x": {"a":[1,"b"]},\n  "g_l": 1000000000\n}\n')

        self.page.evaluate("""localStorage.setItem('snapfit.prefs',
            '{"g_l": 3, "pad": "' + 'x'.repeat(1 << 20) + '"}')""")
        self.load("?trace=-")
        self.assertEqual(self.wait_event("level_loaded")[0]["level"], 0)
        warnings = [line for line in self.output() if "unreadable" in line]
        self.assertEqual(warnings, ["warning: preference key snapfit.prefs is unreadable (larger than 1 MB: "
                                    "1048597 bytes); kept as snapfit.prefs.corrupt, starting with no saved values"])
        self.assertEqual(self.page.evaluate("localStorage.getItem('snapfit.prefs.corrupt').length"), 1048597)
        self.page.evaluate("snapfit.quit()")
        self.assertEqual(self.wait_ended(), 0)


class PageMessages(PageTest):
    # Each row: the query, what the page must say, the state and exit status it ends in.
    ROWS = [
        ("?levle=0", "unknown option '--levle'", "ended", "2"),
        ("?level=-1", "option --level needs a whole number from 0", "ended", "2"),
        # A key with no value is a flag, and --level is no flag.
        ("?level", "option --level needs a value", "ended", "2"),
    ]

    def test_a_bad_query_is_reported_on_the_page(self):
        for query, text, state, status in self.ROWS:
            with self.subTest(query=query):
                self.load(query)
                self.page.wait_for("document.body.dataset.state === 'ended'", 30, "the run to end")
                self.assertIn(text, self.page.evaluate("document.getElementById('message').textContent"))
                self.assertEqual((self.state(), self.page.evaluate("document.body.dataset.status")), (state, status))

    def test_without_webgl2_the_page_says_so_and_loads_nothing(self):
        self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": """
            const real = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
                return kind === 'webgl2' ? null : real.call(this, kind, ...rest);
            };"""})
        self.load("?level=0")
        self.assertEqual(self.state(), "failed")
        self.assertIn("needs WebGL 2", self.page.evaluate("document.getElementById('message').textContent"))
        self.assertFalse(self.page.evaluate("!!document.querySelector('script[src=\"snapfit.js\"]')"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
