#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Drives Debian's chromium, headless, over the level page (overview.html) for the tests
# and the benchmark. Each run gets a new empty profile directory; --no-sandbox only as
# root (chromium refuses its sandbox there).
#   pagecheck.py dom URL OUT          the DOM after the page ran (--dump-dom), into OUT
#   pagecheck.py shot URL PNG W H     a screenshot of W x H pixels (--screenshot)
#   pagecheck.py drive PAGE OUT [TAG] the page driven through the DevTools protocol over
#                                     --remote-debugging-pipe (JSON messages ended by NUL
#                                     on descriptors 3 and 4): its load, a search "tag TAG",
#                                     the layers, a wheel zoom, a drag and a click; what it
#                                     showed, as JSON into OUT
#   pagecheck.py measure PAGE OUT     the page's own timing (performance.now() around each
#                                     draw): its first draw after the load, and the redraw
#                                     of each of 20 wheel zoom steps and 20 drag steps, as
#                                     JSON into OUT
#   pagecheck.py zoomed PAGE PNG S X Y  a screenshot of the page's 1280 x 800 view at S
#                                     pixels a map unit, centred on the map point (X, Y)
#   pagecheck.py rgb PNG OUT          a PNG (8-bit RGB or RGBA, not interlaced) as raw RGB
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

from svgcheck import decode_png  # a screenshot as raw RGB, as the SVG test reads its renders

CHROMIUM = os.environ.get("HANGAR_CHROMIUM", "/usr/bin/chromium")


def flags(profile):
    f = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        f.append("--no-sandbox")
    return f


def run_chromium(extra, out=None):
    profile = tempfile.mkdtemp(prefix="hangar-chromium-")
    try:
        result = subprocess.run(flags(profile) + extra, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                timeout=120)
        if result.returncode != 0:
            sys.exit("chromium ended with status %d" % result.returncode)
        if out is not None:
            open(out, "wb").write(result.stdout)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class Pipe:
    """One DevTools session over chromium's debugging pipe."""

    def __init__(self, extra):
        self.profile = tempfile.mkdtemp(prefix="hangar-chromium-")
        to_read, self.to_write = os.pipe()    # our commands: chromium reads descriptor 3
        self.from_read, from_write = os.pipe()  # its answers: chromium writes descriptor 4

        def descriptors():
            # Moved to 3 and 4 in two steps, so that neither overwrites the other.
            read, write = os.dup(to_read), os.dup(from_write)
            os.dup2(read, 3)
            os.dup2(write, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)

        self.process = subprocess.Popen(flags(self.profile) + ["--remote-debugging-pipe"] + extra,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=descriptors, close_fds=False)
        os.close(to_read)
        os.close(from_write)
        self.next_id = 0
        self.buffer = b""
        self.events = []
        self.session = None

    def read_message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_read, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its debugging pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_write, json.dumps(message).encode() + b"\0")
        while True:
            answer = self.read_message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method):
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                del self.events[i]
                return event
        while True:
            event = self.read_message()
            if event.get("method") == method:
                return event
            self.events.append(event)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def mouse(pipe, kind, x, y, **more):
    params = {"type": kind, "x": x, "y": y}
    params.update(more)
    pipe.send("Input.dispatchMouseEvent", params)


def open_page(page):
    """A browser with the page loaded in a 1280 x 800 view."""
    pipe = Pipe(["--window-size=1280,800", "about:blank"])
    target = pipe.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
    pipe.session = pipe.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                             session=False)["sessionId"]
    pipe.send("Page.enable")
    pipe.send("Emulation.setDeviceMetricsOverride",
              {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})
    pipe.send("Page.navigate", {"url": "file://" + os.path.abspath(page)})
    pipe.wait_event("Page.loadEventFired")
    return pipe


def measure(page, out):
    pipe = open_page(page)
    try:
        report = {"first_draw_ms": pipe.evaluate("levelPage.timing.firstDraw")}
        # The whole level drawn again with its pixels read back: the canvas's raster
        # work is then done within the time too (Chromium records a draw and rasters
        # it later, at the paint).
        report["whole_with_raster_ms"] = pipe.evaluate(
            "(() => { const t0 = performance.now(); levelPage.draw();"
            " document.getElementById('map').getContext('2d').getImageData(0, 0, 1, 1);"
            " return performance.now() - t0; })()")
        zooms, pans = [], []
        width, height = pipe.evaluate("[levelPage.view.w, levelPage.view.h]")
        for step in range(20):
            # In for ten steps, out for ten, around a point off the middle.
            mouse(pipe, "mouseWheel", width * 0.4, height * 0.45, deltaX=0, deltaY=-150 if step < 10 else 150)
            zooms.append(pipe.evaluate("levelPage.timing.lastDraw"))
        mouse(pipe, "mousePressed", width / 2, height / 2, button="left", clickCount=1)
        for step in range(1, 21):
            mouse(pipe, "mouseMoved", width / 2 + 15 * step, height / 2 + 7 * step, button="left")
            pans.append(pipe.evaluate("levelPage.timing.lastDraw"))
        mouse(pipe, "mouseReleased", width / 2 + 300, height / 2 + 140, button="left", clickCount=1)
        report.update({"zoom_max_ms": max(zooms), "zoom_median_ms": sorted(zooms)[len(zooms) // 2],
                       "pan_max_ms": max(pans), "pan_median_ms": sorted(pans)[len(pans) // 2]})
        json.dump(report, open(out, "w"))
    finally:
        pipe.close()


def zoomed_shot(page, out, scale, x, y):
    """A screenshot of the page's view at scale pixels a map unit, centred on (x, y)."""
    pipe = open_page(page)
    try:
        pipe.evaluate("levelPage.view.scale = %s; levelPage.view.cx = %s; levelPage.view.cy = %s; levelPage.draw()"
                      % (scale, x, y))
        shot = pipe.send("Page.captureScreenshot", {"format": "png"})
        open(out, "wb").write(base64.b64decode(shot["data"]))
    finally:
        pipe.close()


def drive(page, out, tag):
    pipe = open_page(page)
    try:
        report = {"load": pipe.evaluate("({firstDraw: levelPage.timing.firstDraw, scale: levelPage.view.scale,"
                                        " width: levelPage.view.w, height: levelPage.view.h})")}
        # The search, typed into its field and ended with Enter.
        pipe.evaluate("document.getElementById('search').focus()")
        pipe.send("Input.insertText", {"text": "tag %d" % tag})
        for kind in ("keyDown", "keyUp"):
            pipe.send("Input.dispatchKeyEvent", {"type": kind, "key": "Enter", "code": "Enter",
                                                 "windowsVirtualKeyCode": 13, "text": "\r" if kind == "keyDown" else ""})
        report["search"] = pipe.evaluate("({text: document.getElementById('found').textContent,"
                                         " lines: document.getElementById('found').getAttribute('data-lines'),"
                                         " sectors: document.getElementById('found').getAttribute('data-sectors')})")
        # The layers: hard, coop and deathmatch off leave the things of easy or medium in
        # single play; monsters off then leaves the others of them.
        report["layers"] = {"all": pipe.evaluate("levelPage.shownThings()")}
        for name in ("hard", "coop", "deathmatch"):
            pipe.evaluate("document.getElementById('layer-%s').click()" % name)
        report["layers"]["easy_medium_single"] = pipe.evaluate("levelPage.shownThings()")
        pipe.evaluate("document.getElementById('layer-monster').click()")
        report["layers"]["without_monsters"] = pipe.evaluate("levelPage.shownThings()")
        for name in ("hard", "coop", "deathmatch", "monster"):
            pipe.evaluate("document.getElementById('layer-%s').click()" % name)
        # A wheel zoom at a point off the middle: the map point there stays there.
        x, y = report["load"]["width"] * 0.3, report["load"]["height"] * 0.6
        before = pipe.evaluate("levelPage.toMap(%f, %f)" % (x, y))
        for _ in range(6):
            mouse(pipe, "mouseWheel", x, y, deltaX=0, deltaY=-100)
        report["zoom"] = {"x": x, "y": y, "before": before,
                          "after": pipe.evaluate("levelPage.toMap(%f, %f)" % (x, y)),
                          "scale": pipe.evaluate("levelPage.view.scale"),
                          "draw": pipe.evaluate("levelPage.timing.lastDraw")}
        # As far in as the wheel goes.
        for _ in range(40):
            mouse(pipe, "mouseWheel", x, y, deltaX=0, deltaY=-2000)
        report["deepest"] = pipe.evaluate("levelPage.view.scale")
        # A drag of 100 pixels right and 50 down.
        centre = pipe.evaluate("[levelPage.view.cx, levelPage.view.cy]")
        mouse(pipe, "mousePressed", 400, 400, button="left", clickCount=1)
        for step in range(1, 11):
            mouse(pipe, "mouseMoved", 400 + 10 * step, 400 + 5 * step, button="left")
        mouse(pipe, "mouseReleased", 500, 450, button="left", clickCount=1)
        report["drag"] = {"before": centre, "after": pipe.evaluate("[levelPage.view.cx, levelPage.view.cy]"),
                          "scale": pipe.evaluate("levelPage.view.scale"),
                          "draw": pipe.evaluate("levelPage.timing.lastDraw")}
        # Back to the whole level; a click on the middle of the longest linedef.
        pipe.evaluate("levelPage.fit()")
        line = pipe.evaluate("levelPage.longestLine()")
        at = pipe.evaluate("levelPage.toScreen(%f, %f)" % (line[1], line[2]))
        mouse(pipe, "mouseMoved", at[0], at[1])
        report["hover"] = pipe.evaluate("document.getElementById('selection').textContent")
        mouse(pipe, "mousePressed", at[0], at[1], button="left", clickCount=1)
        mouse(pipe, "mouseReleased", at[0], at[1], button="left", clickCount=1)
        mouse(pipe, "mouseMoved", 2, 2)
        report["click"] = {"line": line[0], "hash": pipe.evaluate("location.hash"),
                           "selection": pipe.evaluate("document.getElementById('selection').textContent")}
        json.dump(report, open(out, "w"))
    finally:
        pipe.close()


def main():
    command = sys.argv[1]
    if command == "dom":
        run_chromium(["--virtual-time-budget=10000", "--dump-dom", sys.argv[2]], sys.argv[3])
    elif command == "shot":
        run_chromium(["--virtual-time-budget=10000", "--hide-scrollbars",
                      "--window-size=%s,%s" % (sys.argv[4], sys.argv[5]), "--screenshot=" + sys.argv[3], sys.argv[2]])
    elif command == "zoomed":
        zoomed_shot(sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]))
    elif command == "measure":
        measure(sys.argv[2], sys.argv[3])
    elif command == "drive":
        drive(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    elif command == "rgb":
        decode_png(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
