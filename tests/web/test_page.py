"""The page in a real browser: Debian's Chromium, headless, driven through chromedriver, on
the page served as plain files. The window's controls by id, with their captions, texts and
places; the samples in the folder; every button's messages and files against the command
line's on the same files; the plot; the page answering during long work; and a reload
with the server gone. usage: test_page.py PAGE_FOLDER ZORBATON_PROGRAM SAMPLES_FOLDER [WINDOW_PLOT]"""
import hashlib
import http.server
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

PAGE, PROGRAM, SAMPLES = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)
WINDOW_PLOT = sys.argv[4] if len(sys.argv) >= 5 and not sys.argv[4].startswith("-") else None  # the window's pixels

# The window's controls: id, caption or first text, and place in twips (controls.h).
CONTROLS = {
    "Command1": ("ungzip2", 1800, 120, 975, 375), "Command2": ("gzip2", 960, 120, 855, 375),
    "Text1": ("mal46", 120, 120, 855, 375), "Text2": ("ex302", 120, 480, 855, 375),
    "Command3": ("gzip3", 960, 480, 855, 375), "Command4": ("ungzip3", 1800, 480, 975, 375),
    "Picture1": ("", 2880, 120, 3855, 2655), "Text3": ("график значений блока 256", 120, 2520, 2535, 285),
    "Command5": ("факториал", 1200, 2040, 1455, 375), "Text4": ("10", 120, 2040, 855, 405),
    "Command6": ("Комбинаторика", 1320, 960, 1455, 375), "Text5": ("kombi210", 120, 960, 1095, 405),
    "Command7": ("Восстановить", 1320, 1320, 1455, 375),
}
TITLE = "зорбатон"


# The page served as scripts/web --serve serves it, with the headers a host should send.
_spec = importlib.util.spec_from_file_location("serve", os.path.join(os.path.dirname(__file__), "../../web/serve.py"))
serve = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(serve)


def native(*args, stdin=None):
    return subprocess.run([PROGRAM, *args], input=stdin, capture_output=True, cwd=SAMPLES, timeout=120).stdout


def sample(name):
    with open(os.path.join(SAMPLES, name), "rb") as f:
        return f.read()


@unittest.skipUnless(PAGE and shutil.which("chromium") and shutil.which("chromedriver"),
                     "needs the built page, chromium and chromedriver")
class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), serve.handler(PAGE))
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.url = "http://127.0.0.1:%d/" % cls.server.server_address[1]
        cls.profile = tempfile.mkdtemp()
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + cls.profile,
                    "--window-size=1000,800"):
            options.add_argument(arg)
        cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        cls.driver.get(cls.url)
        cls.ready()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        shutil.rmtree(cls.profile, ignore_errors=True)

    @classmethod
    def ready(cls, timeout=60):
        WebDriverWait(cls.driver, timeout).until(
            lambda d: d.execute_script("return document.querySelector('#Form1[data-ready]') !== null"))

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def folder(self):
        return self.js("return [...document.querySelectorAll('#folder li')].map(li => li.dataset.name)")

    def read_file(self, name):
        """A file of the page's folder, as bytes; None when there is none."""
        got = self.driver.execute_async_script("""
            const [name, done] = arguments;
            navigator.storage.getDirectory().then(d => d.getFileHandle(name)).then(h => h.getFile())
              .then(f => f.arrayBuffer()).then(b => done(Array.from(new Uint8Array(b)))).catch(() => done(null));""",
                                               name)
        return None if got is None else bytes(got)

    def write_file(self, name, data):
        self.driver.execute_async_script("""
            const [name, bytes, done] = arguments;
            navigator.storage.getDirectory().then(d => d.getFileHandle(name, {create: true}))
              .then(h => h.createWritable()).then(async w => { await w.write(new Uint8Array(bytes)); await w.close(); })
              .then(() => done());""", name, list(data))

    def press(self, button, text, box):
        """Types text into box, presses button and answers every message box: their
        (title, text) in order, once the operation has ended."""
        self.js("document.getElementById(arguments[0]).value = arguments[1]", box, text)
        self.driver.find_element(By.ID, button).click()
        shown = []
        wait = WebDriverWait(self.driver, 300)
        while True:
            wait.until(lambda d: d.execute_script(
                "return document.getElementById('MsgBox').open || !document.querySelector('#Form1[data-busy]')"))
            if not self.js("return document.getElementById('MsgBox').open"):
                return shown
            shown.append(tuple(self.js("return [MsgBoxTitle.textContent, MsgBoxText.textContent]")))
            self.driver.find_element(By.ID, "MsgBoxOK").click()
            if shown[-1][1] == "0-2":
                return shown

    def test_1_the_windows_controls_at_the_windows_places(self):
        self.assertEqual(self.driver.title, TITLE)
        for id, (text, left, top, width, height) in CONTROLS.items():
            with self.subTest(id):
                got = self.js("""const e = document.getElementById(arguments[0]);
                    return [e.tagName, e.tagName === 'INPUT' ? e.value : e.textContent,
                            e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight]""", id)
                tag = "BUTTON" if id.startswith("Command") else "CANVAS" if id == "Picture1" else "INPUT"
                self.assertEqual(got, [tag, text, left / 15, top / 15, width / 15, height / 15])
        self.assertTrue(set(["mal46", "ex302", "kombi210"]) <= set(self.folder()))

    def test_1_1_no_other_site_may_frame_it(self):
        with urllib.request.urlopen(self.url) as r:
            policy = r.headers["Content-Security-Policy"]
            page = r.read().decode()
        self.assertTrue(policy.endswith("; frame-ancestors 'none'"), policy)
        self.assertIn('content="%s"' % policy[:-len("; frame-ancestors 'none'")], page)

    def test_2_every_button_as_the_command_line(self):
        self.write_file("d.gz2", b"\x0a")
        digits = native("factorial", "1000").strip()
        cases = [  # button, box, text; messages; files made, with the command line's bytes
            ("Command2", "Text1", "mal46", [(TITLE, "ok")], {"mal46.gz2": native("gzip2", "-c", "mal46")}),
            ("Command1", "Text1", "mal46", [(TITLE, "ok")], {"mal46.out": sample("mal46")}),
            ("Command3", "Text2", "ex302", [(TITLE, "ok")], {"ex302.gz3": native("gzip3", "-c", "ex302")}),
            ("Command4", "Text2", "ex302", [(TITLE, "ok")], {"ex302.out": sample("ex302")}),
            ("Command6", "Text5", "kombi210", [(TITLE, "ok")], {"kombi210.gz4": native("gzip4", "-c", "kombi210")}),
            ("Command7", "Text5", "kombi210", [(TITLE, "ok")], {"kombi210.out": sample("kombi210")}),
            ("Command3", "Text2", "mal46", [(TITLE, "нужен блок из 256 слов")], {"mal46.gz3": None}),
            ("Command6", "Text5", "ex302", [(TITLE, "нужна перестановка 0..255")], {"ex302.gz4": None}),
            ("Command1", "Text1", "nothere", [(TITLE, "нет файла")], {"nothere.out": None}),
            ("Command1", "Text1", ".gz2", [(TITLE, "нет файла")], {".gz2.out": None}),  # the base is all the box says
            ("Command1", "Text1", "d", [(TITLE, "архив поврежден"), (TITLE, "ok")], {"d.out": b"\x00"}),
            ("Command5", "Text4", "10", [("10!=", "3628800")], {}),
            ("Command5", "Text4", "abc", [("0!=", "1")], {}),
            # Read as the window reads its box: blanks dropped, halves to the even, 32 bits.
            ("Command5", "Text4", " 1 2", [("12!=", "479001600")], {}),
            ("Command5", "Text4", "2.5x", [("2!=", "2")], {}),
            ("Command5", "Text4", "3.5", [("4!=", "24")], {}),
            ("Command5", "Text4", "1e1", [("10!=", "3628800")], {}),
            ("Command5", "Text4", "-2147483648", [("-2147483648!=", "1")], {}),
            ("Command5", "Text4", "2147483648", [(TITLE, "n вне диапазона")], {}),
            ("Command5", "Text4", "8388609", [(TITLE, "n вне диапазона")], {}),
            ("Command5", "Text4", "999", [(TITLE, "результат записан в файл factorial.txt")],  # no warning yet
             {"factorial.txt": native("factorial", "999").strip()}),
            ("Command5", "Text4", "1000", [(TITLE, "будет долго считать-прервать нельзя"),
                                           (TITLE, "результат записан в файл factorial.txt")],
             {"factorial.txt": digits}),
        ]
        for button, box, text, messages, files in cases:
            with self.subTest(button=button, text=text):
                self.assertEqual(self.press(button, text, box), messages)
                for name, data in files.items():
                    self.assertEqual(self.read_file(name), data, name)
                self.assertFalse([n for n in self.folder() if n.startswith(".")], "a hidden file is left")

    def test_3_the_plot(self):
        self.driver.refresh()  # a fresh picture: plots are drawn over each other
        self.ready()
        self.press("Command2", "mal46", "Text1")
        self.assertEqual(self.js("return Text3.value"), "max=2")
        if WINDOW_PLOT:
            # The window's pixels for the same file, pixel for pixel.
            out = subprocess.run([WINDOW_PLOT, os.path.join(SAMPLES, "mal46")], capture_output=True, timeout=60).stdout
            size, pixels = out.split(b"\n", 1)
            canvas = self.js("""const c = Picture1.getContext('2d').getImageData(0, 0, Picture1.width, Picture1.height);
                return [c.width, c.height, Array.from(c.data.filter((_, k) => k % 4 !== 3))]""")
            self.assertEqual([int(v) for v in size.split()], canvas[:2])
            page, width = bytes(canvas[2]), canvas[0]
            self.assertEqual(len(page), len(pixels))
            differ = [(k // 3 % width, k // 3 // width) for k in range(0, len(page), 3) if page[k:k + 3] != pixels[k:k + 3]]
            self.assertEqual(differ[:5], [], "%d of %d pixels (x, y) differ from the window's" % (len(differ), len(page) // 3))
        # The mean's red line across the picture, at the row the mean gives; yellow above it.
        data = sample("mal46")
        mean = sum(data) / len(data)
        width, height = self.js("return [Picture1.width, Picture1.height]")
        row = int(height * 15 / 2 * (2 - mean) // 15)
        red = self.js("""const c = Picture1.getContext('2d').getImageData(0, arguments[0], Picture1.width, 1).data;
            let n = 0; for (let k = 0; k < c.length; k += 4) n += c[k] === 255 && c[k + 1] === 0 && c[k + 2] === 0;
            return n""", row)
        self.assertEqual(red, width)
        yellow = self.js("""const c = Picture1.getContext('2d').getImageData(0, 0, Picture1.width, Picture1.height).data;
            let n = 0; for (let k = 0; k < c.length; k += 4) n += c[k] === 255 && c[k + 1] === 255 && c[k + 2] === 0;
            return n""")
        self.assertGreater(yellow, width)

    def test_1_1_names_for_a_screen_reader_and_enter_in_the_number_box(self):
        names = {"Text1": "file for ungzip2 and gzip2", "Text2": "file for gzip3 and ungzip3",
                 "Text5": "file for Комбинаторика and Восстановить", "Text4": "n for the factorial",
                 "Text3": "largest plotted value", "Picture1": "plot of sorted values"}  # the window's
        for id, name in names.items():
            self.assertEqual(self.js("return document.getElementById(arguments[0]).getAttribute('aria-label')", id), name)
        box = self.driver.find_element(By.ID, "Text4")
        box.clear()
        box.send_keys("6", Keys.ENTER)
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script("return MsgBox.open"))
        self.assertEqual(self.js("return [MsgBoxTitle.textContent, MsgBoxText.textContent]"), ["6!=", "720"])
        self.driver.find_element(By.ID, "MsgBoxOK").click()
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script("return !document.querySelector('#Form1[data-busy]')"))
        self.js("Text4.value = '10'")  # as the window starts, for the tests after

    def test_3_1_what_is_plotted_and_what_is_not(self):
        self.driver.refresh()
        self.ready()

        def picture():  # a digest of the pixels: a failure then says little, not 700 KB
            return hashlib.sha256(bytes(self.js(
                "return Array.from(Picture1.getContext('2d').getImageData(0, 0, Picture1.width, Picture1.height).data)")))\
                .hexdigest()

        black = picture()
        self.js("Text3.value = ''")
        # Restoring a damaged .gz3 plots nothing, and its caption says nothing.
        self.write_file("bad.gz3", b"\x00\x01")
        self.assertEqual(self.press("Command4", "bad", "Text2")[0], (TITLE, "архив поврежден"))
        self.assertEqual(picture(), black)
        self.assertEqual(self.js("return Text3.value"), "")
        # A file of zero bytes alone: one value, 0, and the page goes on.
        self.write_file("zeros", bytes(5000))
        self.assertEqual(self.press("Command2", "zeros", "Text1"), [(TITLE, "ok")])
        self.assertEqual(self.js("return Text3.value"), "max=0")
        self.assertEqual(self.js("return Picture1.getAttribute('aria-description')"), "5000 values, largest 0, mean 0")
        self.assertEqual(self.js("return Picture1.getAttribute('aria-label')"), "plot of sorted values")
        self.assertEqual(self.press("Command5", "5", "Text4"), [("5!=", "120")])

    def test_4_the_page_answers_during_long_work(self):
        # Every value the bar is given, and whether the work was still on: each is taken by
        # the page's own thread, so an in-between value while busy shows both that the bar
        # moves and that the page answers during the work, whatever the work's speed.
        self.js("""const own = Object.getOwnPropertyDescriptor(HTMLProgressElement.prototype, 'value');
            window.barValues = [];
            Object.defineProperty(progress, 'value', {configurable: true, get() { return own.get.call(this); },
                set(v) { barValues.push([v, document.querySelector('#Form1[data-busy]') !== null]); own.set.call(this, v); }});""")
        self.write_file("x46", sample("mal46"))
        self.js("Text4.value = '1000000'; Command5.click()")
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script(
            "return document.getElementById('MsgBox').open"))
        self.driver.find_element(By.ID, "MsgBoxOK").click()  # "будет долго считать"
        self.js("Text1.value = 'x46'; Command2.click()")  # while the work runs: nothing, as in the window
        WebDriverWait(self.driver, 300).until(lambda d: d.execute_script("return MsgBox.open"))
        values = self.js("return barValues")
        self.assertTrue(any(0 < v < 1 and busy for v, busy in values), values)
        self.assertEqual(self.js("return MsgBoxText.textContent"), "результат записан в файл factorial.txt")
        self.assertTrue(self.js("return progress.hidden"), "the progress bar stands beside the message box")
        self.driver.find_element(By.ID, "MsgBoxOK").click()
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script("return !document.querySelector('#Form1[data-busy]')"))
        self.assertFalse(self.js("return MsgBox.open"), "a click during the work ran after it")
        self.assertIsNone(self.read_file("x46.gz2"))

    def test_5_0_2_starts_the_page_anew(self):
        self.js("Text1.value = 'changed'")
        self.assertEqual(self.press("Command2", "ex302", "Text1"), [(TITLE, "0-2")])
        self.ready()
        WebDriverWait(self.driver, 30).until(lambda d: d.execute_script("return Text1.value === 'mal46'"))
        self.assertIsNone(self.read_file("ex302.gz2"))

    def test_5_1_a_users_files_and_another_sites_cache_stay(self):
        self.write_file(".zorbaton-x", b"mine")
        self.driver.execute_async_script("""caches.open("another").then(c => c.put("/another", new Response("theirs")))
            .then(() => arguments[0]())""")
        for button, box, text in [("Command2", "Text1", "mal46"), ("Command1", "Text1", "mal46"),
                                  ("Command3", "Text2", "ex302"), ("Command4", "Text2", "ex302"),
                                  ("Command6", "Text5", "kombi210"), ("Command7", "Text5", "kombi210"),
                                  ("Command1", "Text1", "nothere"), ("Command5", "Text4", "1000")]:
            with self.subTest(button=button, text=text):
                self.press(button, text, box)
                self.assertEqual(self.read_file(".zorbaton-x"), b"mine")
        # The service worker anew, as a new version comes: it activates again.
        self.driver.execute_async_script("""navigator.serviceWorker.getRegistrations()
            .then(rs => Promise.all(rs.map(r => r.unregister()))).then(() => arguments[0]())""")
        self.driver.refresh()
        self.ready()
        self.driver.execute_async_script("navigator.serviceWorker.ready.then(() => arguments[0]())")
        WebDriverWait(self.driver, 30).until(lambda d: d.execute_script("return navigator.serviceWorker.controller"))
        self.assertTrue(self.driver.execute_async_script("caches.has('another').then(arguments[0])"))
        self.assertIn(".zorbaton-x", self.folder())
        self.assertEqual(self.read_file(".zorbaton-x"), b"mine")

    def test_6_offline(self):
        self.driver.execute_async_script("navigator.serviceWorker.ready.then(() => arguments[0]())")
        self.driver.refresh()
        self.ready()
        self.server.shutdown()
        self.server.server_close()
        self.driver.refresh()
        self.ready()
        self.assertEqual(self.press("Command5", "5", "Text4"), [("5!=", "120")])
        self.assertEqual(self.press("Command2", "mal46", "Text1"), [(TITLE, "ok")])  # the library and the plot
        self.assertEqual(self.js("return Text3.value"), "max=2")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[5 if WINDOW_PLOT else 4:])
