#!/usr/bin/env python3
"""Menus inserted by valtrove-gen, run in headless Chromium over loopback HTTP.

Pages are served with real Content-Security-Policy headers (and meta tags);
Chromium is driven through its DevTools protocol on a pipe, and every console
message, exception and policy report of every page is collected. The tables:

- a menu with its script in the file, under default-src 'self' sent as a
  header and as a meta tag, opens parent, top, self and new windows, chosen
  by the arrow key (change) and by a click on its Go button; the console
  stays empty and the computed colours and width are the options';
- the same menu with its script in the page is stopped there: valtrove-gen
  warns for the meta tag, and Chromium reports the violation;
- a page without a charset, read as windows-1252 and as UTF-8, shows the same
  captions and leads to the same address;
- a page without <body> gets the menu into its body;
- a site's page that holds the menu inline, updated by valtrove-gen --update
  to the script file (in a folder of its own, --script-dir), navigates under
  default-src 'self' with the console empty;
- a site of nested folders whose pages got the menu as typed, updated with
  --mark-current (inline and in the script file): from a page in each
  folder, choosing each entry reaches an existing page, the page's own entry
  is the chosen option, an XHTML page served as application/xhtml+xml shows
  the menu and navigates, the prompt shown again is the page's own entry, a
  second update writes nothing, and the Nu Html Checker (where installed)
  finds no error the pages did not have.

Usage: chromium_test.py VALTROVE-GEN [--shots DIR]. Exits 77 (skipped) when
Chromium is missing.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SKIPPED = 77
POLICY = "default-src 'self'"
CHROMIUM_CANDIDATES = ["/usr/bin/chromium", "/usr/bin/chromium-browser"]

# One labelled menu for every page: entries with captions and addresses
# outside ASCII, and a script address that must run nothing.
MENU_PROJECT = (
    b"Valtrove Project File. Do Not Edit! label=Caf%C3%A9%20pages\r\n"
    b"#FFFFFF\r\n#336699\r\n180\r\nbold\r\nSiteMenu\r\n"
    b"[Select Item]=\r\nArrived=arrived.html\r\n"
    b"Caf\xc3\xa9 \xe2\x82\xac 5=caf\xc3\xa9.html?q=\xc3\xa9t\xc3\xa9\r\n"
    b"Stra\xc3\x9fe=stra\xc3\x9fe.html\r\n"
    b"Script address=javascript:document.title='RAN'\r\n\r\n"
)
CAPTIONS = ["[Select Item]", "Arrived", "Caf\u00e9 \u20ac 5", "Stra\u00dfe", "Script address"]
LABEL = "Caf\u00e9 pages"
# Computed values of the project's style: colour, background, width, weight.
EXPECTED_STYLE = ["rgb(255, 255, 255)", "rgb(51, 102, 153)", "180px", "700"]
# Where the third entry leads from a page in /nocharset/.
CHARSET_ARRIVAL = "/nocharset/caf%C3%A9.html?q=%C3%A9t%C3%A9"


def page(title, head="", body="", charset=True, policy_meta=False):
    meta = '<meta charset="utf-8">\n' if charset else ""
    if policy_meta:
        meta += '<meta http-equiv="Content-Security-Policy" content="%s">\n' % POLICY
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n%s<title>%s</title>\n%s</head>\n<body>\n'
            "<main><h1>%s</h1>%s</main>\n</body>\n</html>\n" % (meta, title, head, title, body))


def frame_page(title, inner, policy_meta):
    return page(title, body='<iframe title="%s frame" src="%s"></iframe>' % (title, inner), policy_meta=policy_meta)


class Server(http.server.ThreadingHTTPServer):
    """Serves the folder; pages under /header/ carry the policy header; a
    "charset" query parameter is sent as the charset of an HTML page."""

    def __init__(self, root):
        self.requests = []
        handler = functools.partial(Handler, directory=root)
        super().__init__(("127.0.0.1", 0), handler)


class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        if self.path.startswith("/header/"):
            self.send_header("Content-Security-Policy", POLICY)
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def guess_type(self, path):
        if path.endswith(".xhtml"):
            return "application/xhtml+xml"
        if path.endswith(".html"):
            charset = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("charset")
            return "text/html" + ("; charset=" + charset[0] if charset else "")
        return super().guess_type(path)

    def do_GET(self):
        self.server.requests.append(self.path)
        if self.path == "/favicon.ico":
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()

    def log_message(self, *args):
        pass


class Browser:
    """Headless Chromium on the DevTools pipe (fd 3 in, fd 4 out)."""

    def __init__(self, executable, profile):
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def plumb():
            # Through spare numbers first: either end may be 3 or 4 already.
            reading, writing = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        args = [executable, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--remote-debugging-pipe", "--user-data-dir=" + profile, "--window-size=800,600",
                "--hide-scrollbars", "about:blank"]
        # The pipe's own descriptors close on exec; 3 and 4 (made by dup2)
        # stay open.
        self._process = subprocess.Popen(args, close_fds=False, preexec_fn=plumb,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._buffer = b""
        self._lock = threading.Lock()
        self._replies = {}
        self.events = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            chunk = os.read(self._from_browser, 65536)
            if not chunk:
                return
            self._buffer += chunk
            while b"\0" in self._buffer:
                message, self._buffer = self._buffer.split(b"\0", 1)
                data = json.loads(message)
                with self._lock:
                    if "id" in data:
                        self._replies[data["id"]] = data
                    else:
                        self.events.append(data)

    def send(self, method, params=None, session=None, timeout=30):
        self._next_id += 1
        ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while time.time() < deadline:
            with self._lock:
                if ident in self._replies:
                    reply = self._replies.pop(ident)
                    if "error" in reply:
                        raise RuntimeError("%s: %s" % (method, reply["error"]))
                    return reply["result"]
            time.sleep(0.01)
        raise TimeoutError(method)

    def wait_for(self, test, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            with self._lock:
                for event in self.events:
                    if test(event):
                        return event
            time.sleep(0.02)
        return None

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except (RuntimeError, TimeoutError, OSError):
            pass
        try:
            self._process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()


class Tab:
    """One page target with its session; console messages, exceptions and
    log entries of every document it shows are kept in `console`."""

    def __init__(self, browser):
        self.browser = browser
        self.target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = browser.send("Target.attachToTarget", {"targetId": self.target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.send(domain + ".enable")
        self.send("Page.setLifecycleEventsEnabled", {"enabled": True})

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    @property
    def console(self):
        lines = []
        with self.browser._lock:
            events = [e for e in self.browser.events if e.get("sessionId") == self.session]
        for event in events:
            params = event.get("params", {})
            if event["method"] == "Runtime.consoleAPICalled":
                lines.append("console.%s: %s" % (params["type"], " ".join(
                    str(arg.get("value", arg.get("description", ""))) for arg in params.get("args", []))))
            elif event["method"] == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                lines.append("exception: %s" % details.get("exception", {}).get("description", details.get("text")))
            elif event["method"] == "Log.entryAdded":
                entry = params["entry"]
                lines.append("%s %s: %s" % (entry["source"], entry["level"], entry["text"]))
        return lines

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait(self, expression, expected, timeout=10):
        deadline = time.time() + timeout
        value = None
        while time.time() < deadline:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None
            if value == expected:
                return True
            time.sleep(0.05)
        return False

    def open(self, url):
        self.send("Page.navigate", {"url": url})
        return self.wait("document.readyState === 'complete' && location.href", url)

    def key(self, key, code, key_code):
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": key_code})

    def click(self, frame_expression, selector):
        box = self.evaluate(
            "(() => { let x = 0, y = 0, w = window; const f = %s; for (let d = f; d.frameElement; d = d.parent) {"
            " const r = d.frameElement.getBoundingClientRect(); x += r.left; y += r.top; }"
            " const r = f.document.querySelector(%s).getBoundingClientRect();"
            " return [x + r.left + r.width / 2, y + r.top + r.height / 2]; })()" % (frame_expression, json.dumps(selector)))
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1], "button": "left",
                                                   "clickCount": 1})

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        print("[%s] %s%s" % ("PASS" if ok else "FAIL", name, "" if ok else ": " + str(detail)), flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


def run_gen(gen, args, cwd):
    result = subprocess.run([gen] + args, cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def write(path, text, encoding="utf-8"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(text.encode(encoding) if isinstance(text, str) else text)


MENU_FRAME = "frames[0].frames[0]"
TITLES = "[document.title, frames[0].document.title, %s.document.title].join()" % MENU_FRAME


def choose(tab, trigger):
    """Picks the entry "Arrived" in the menu frame as a user does: the arrow
    key on the focused select (change), or the arrow key and then a click on
    the Go button."""
    tab.evaluate("%s.focus(); %s.document.querySelector('select').focus()" % (MENU_FRAME, MENU_FRAME))
    tab.key("ArrowDown", "ArrowDown", 40)
    if trigger == "go":
        if not tab.wait("%s.document.querySelector('select').selectedIndex" % MENU_FRAME, 1):
            return
        tab.click(MENU_FRAME, "button")


def test_file_menus(gen, browser, base, root, results, shots):
    """The menu in the script file navigates under the policy; inline code does not."""
    for source in ("header", "meta"):
        folder = os.path.join(root, source)
        meta = source == "meta"
        write(os.path.join(folder, "plain.html"), page("menu", policy_meta=meta))
        write(os.path.join(folder, "arrived.html"), page("arrived", policy_meta=meta))
        write(os.path.join(folder, "top.html"), frame_page("top", "mid.html", meta))
        write(os.path.join(folder, "mid.html"), frame_page("mid", "menu.html", meta))
    write(os.path.join(root, "menu.vtm"), MENU_PROJECT)

    cases = []
    for source in ("header", "meta"):
        for target in ("parent", "top", "self", "new"):
            for trigger in ("change", "go"):
                cases.append((source, target, trigger))
    for source, target, trigger in cases:
        name = "file script, policy in %s, opens %s by %s" % (source, target, trigger)
        folder = os.path.join(root, source)
        if os.path.exists(os.path.join(folder, "valtrove-menu.js")):
            os.remove(os.path.join(folder, "valtrove-menu.js"))
        args = ["menu.vtm", "--script", "file", "--open-in", target, "--insert", source + "/plain.html",
                "-o", source + "/menu.html"]
        if trigger == "go":
            args += ["--go-button", "Go"]
        status, _, err = run_gen(gen, args, root)
        if not results.check(name + ": valtrove-gen", status == 0 and err == "", err):
            continue
        tab = Tab(browser)
        try:
            url = "%s/%s/top.html" % (base, source)
            if not results.check(name + ": loads", tab.open(url) and tab.wait(
                    "%s.document.readyState === 'complete' && %s.document.title" % (MENU_FRAME, MENU_FRAME), "menu")):
                continue
            style = tab.evaluate(
                "(() => { const s = getComputedStyle(%s.document.querySelector('select'));"
                " return [s.color, s.backgroundColor, s.width, s.fontWeight]; })()" % MENU_FRAME)
            results.check(name + ": computed style", style == EXPECTED_STYLE, style)
            choose(tab, trigger)
            if target == "new":
                opened = browser.wait_for(lambda e: e.get("method") == "Target.targetCreated"
                                          and e["params"]["targetInfo"]["type"] == "page"
                                          and e["params"]["targetInfo"].get("openerId") == tab.target)
                arrived = opened is not None and wait_target_url(browser, opened["params"]["targetInfo"]["targetId"],
                                                                 "%s/%s/arrived.html" % (base, source))
                results.check(name + ": opens a new window at arrived.html", arrived, opened)
                results.check(name + ": menu frames stay", tab.evaluate(TITLES) == "top,mid,menu",
                              tab.evaluate(TITLES))
                if opened is not None:
                    opener = new_window_opener(browser, opened["params"]["targetInfo"]["targetId"])
                    results.check(name + ": the new window has no opener", opener is True, opener)
            else:
                expected = {"top": "arrived", "parent": "top,arrived", "self": "top,mid,arrived"}[target]
                shown = {"top": "document.title", "parent": "[document.title, frames[0].document.title].join()",
                         "self": TITLES}[target]
                results.check(name + ": lands in " + target, tab.wait(shown, expected), tab.evaluate(shown))
            time.sleep(0.2)  # late reports of the arrived pages
            results.check(name + ": console empty", tab.console == [], tab.console)
        finally:
            tab.close()

    # The same page with the menu's script inline: stopped, and reported.
    for source in ("header", "meta"):
        name = "inline script, policy in " + source
        status, _, err = run_gen(gen, ["menu.vtm", "--insert", source + "/plain.html", "-o", source + "/menu.html"],
                                 root)
        warned = "--script file" in err and "Content-Security-Policy" in err
        results.check(name + ": valtrove-gen warns" if meta_source(source) else name + ": valtrove-gen cannot see a header",
                      status == 0 and warned == meta_source(source), err)
        tab = Tab(browser)
        try:
            tab.open("%s/%s/menu.html" % (base, source))
            tab.evaluate("document.querySelector('select').focus()")
            tab.key("ArrowDown", "ArrowDown", 40)
            time.sleep(1)
            results.check(name + ": does not navigate", tab.evaluate("document.title") == "menu")
            results.check(name + ": the console reports the policy",
                          any("Content Security Policy" in line for line in tab.console), tab.console)
        finally:
            tab.close()

    # A javascript: entry (the last) runs nothing from the file script.
    tab = Tab(browser)
    try:
        run_gen(gen, ["menu.vtm", "--script", "file", "--open-in", "self", "--insert", "header/plain.html",
                      "-o", "header/menu.html"], root)
        tab.open("%s/header/menu.html" % base)
        tab.evaluate("document.querySelector('select').focus()")
        tab.key("End", "End", 35)
        time.sleep(1)
        results.check("file script: a javascript: entry runs nothing",
                      tab.evaluate("document.title + ',' + document.querySelector('select').selectedIndex") == "menu,4"
                      and tab.console == [], (tab.evaluate("document.title"), tab.console))
    finally:
        tab.close()


def meta_source(source):
    return source == "meta"


def wait_target_url(browser, target, url, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for info in browser.send("Target.getTargets")["targetInfos"]:
            if info["targetId"] == target and info["url"] == url:
                return True
        time.sleep(0.05)
    return False


def new_window_opener(browser, target):
    session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    try:
        result = browser.send("Runtime.evaluate", {"expression": "window.opener === null", "returnByValue": True},
                              session)
        return result["result"].get("value")
    finally:
        browser.send("Target.closeTarget", {"targetId": target})


def shoot_menu(gen, browser, base, root, shots):
    """Screenshots of the menu page sent with the policy header: its list
    shown open as far as a screenshot can show it, then the page it went to
    by its Go button, each with a line telling the console's state."""
    run_gen(gen, ["menu.vtm", "--script", "file", "--open-in", "self", "--go-button", "Go", "--insert",
                  "header/plain.html", "-o", "header/menu.html"], root)
    tab = Tab(browser)
    try:
        def state_line():
            console = tab.console
            tab.evaluate("(() => { const p = document.createElement('p'); p.style.font = '14px sans-serif';"
                         " p.textContent = %s; document.body.append(p); return 1; })()"
                         % json.dumps("Console: %s. Sent with Content-Security-Policy: %s" % (
                             "no messages" if not console else "%d messages" % len(console), POLICY)))
        tab.open("%s/header/menu.html" % base)
        tab.evaluate("(() => { const s = document.querySelector('select'); s.size = 5; s.selectedIndex = 1;"
                     " return 1; })()")
        state_line()
        tab.screenshot(os.path.join(shots, "csp-header-menu.png"))
        tab.open("%s/header/menu.html" % base)
        tab.evaluate("document.querySelector('select').focus()")
        tab.key("ArrowDown", "ArrowDown", 40)
        tab.click("window", "button")
        tab.wait("document.title", "arrived")
        time.sleep(0.3)
        state_line()
        tab.screenshot(os.path.join(shots, "csp-header-arrived.png"))
    finally:
        tab.close()


def test_pages_without_charset_or_body(gen, browser, base, root, results, shots):
    folder = os.path.join(root, "nocharset")
    write(os.path.join(folder, "plain.html"), page("menu", charset=False).encode("ascii"))
    write(os.path.join(folder, "nobody.html"),
          "<!DOCTYPE html>\n<html lang=\"en\">\n<meta charset=\"utf-8\">\n<title>menu</title>\n"
          "<main><h1>menu</h1><p>A page that leaves out head and body tags.</p></main>\n")
    write(os.path.join(folder, "caf\u00e9.html"), page("arrived"))
    for name in ("plain", "nobody"):
        status, _, err = run_gen(gen, ["menu.vtm", "--script", "file", "--go-button", "Go", "--insert",
                                       "nocharset/%s.html" % name, "-o", "nocharset/menu-%s.html" % name], root)
        results.check("valtrove-gen into the page " + name, status == 0 and err == "", err)
    with open(os.path.join(folder, "menu-plain.html"), "rb") as inserted:
        results.check("the page without a charset gets ASCII code", all(b < 0x80 for b in inserted.read()))

    cases = [("no charset, read as windows-1252", "menu-plain.html?charset=windows-1252"),
             ("no charset, read as UTF-8", "menu-plain.html?charset=utf-8"),
             ("no charset, as sent", "menu-plain.html"),
             ("no body tag", "menu-nobody.html")]
    for name, page_name in cases:
        tab = Tab(browser)
        try:
            url = "%s/nocharset/%s" % (base, page_name)
            if not results.check(name + ": loads", tab.open(url)):
                continue
            captions = tab.evaluate("[...document.querySelectorAll('select option')].map(o => o.text)")
            results.check(name + ": captions", captions == CAPTIONS, captions)
            label = tab.evaluate("document.querySelector('select').getAttribute('aria-label')")
            results.check(name + ": label", label == LABEL, label)
            placed = tab.evaluate("document.body.contains(document.querySelector('select'))"
                                  " && document.head.contains(document.querySelector('script[src]'))")
            results.check(name + ": the select in the body, the script in the head", placed is True)
            if shots and page_name in ("menu-plain.html?charset=windows-1252", "menu-nobody.html"):
                tab.evaluate("(() => { document.querySelector('select').size = 5;"
                             " const p = document.createElement('p'); p.style.font = '14px sans-serif';"
                             " p.textContent = %s; document.body.append(p); return 1; })()" % json.dumps(
                                 name + " (document.characterSet: %s)" % tab.evaluate("document.characterSet")))
                tab.screenshot(os.path.join(shots, "no-charset-1252.png" if "1252" in page_name else "no-body.png"))
                tab.evaluate("document.querySelector('select').size = 0")
            del browser_requests(base)[:]
            tab.evaluate("document.querySelector('select').focus()")
            tab.key("ArrowDown", "ArrowDown", 40)
            tab.key("ArrowDown", "ArrowDown", 40)
            tab.click("window", "button")
            arrived = tab.wait("document.title", "arrived")
            results.check(name + ": leads to " + CHARSET_ARRIVAL,
                          arrived and CHARSET_ARRIVAL in browser_requests(base), browser_requests(base))
            results.check(name + ": console empty", tab.console == [], tab.console)
        finally:
            tab.close()


def test_updated_site(gen, browser, base, root, results):
    """A page of a site updated from inline code to the script file works
    under the policy header; before the update the policy stops it. The
    menu's addresses are relative to the site's root, where arrived.html
    is."""
    site = os.path.join(root, "header", "site")
    write(os.path.join(site, "plain.html"), page("menu"))
    write(os.path.join(site, "arrived.html"), page("arrived"))
    os.makedirs(os.path.join(site, "sub"), exist_ok=True)
    status, _, err = run_gen(gen, ["menu.vtm", "--insert", "header/site/plain.html",
                                   "-o", "header/site/sub/page.html"], root)
    results.check("updated site: valtrove-gen --insert", status == 0, err)
    status, _, err = run_gen(gen, ["menu.vtm", "--script", "file", "--script-dir", "header/site/js",
                                   "--update", "header/site"], root)
    results.check("updated site: valtrove-gen --update", status == 0 and err.startswith("valtrove-gen: 1 updated,"),
                  err)
    tab = Tab(browser)
    try:
        del browser_requests(base)[:]
        if not results.check("updated site: loads", tab.open("%s/header/site/sub/page.html" % base)):
            return
        results.check("updated site: the script file from its folder",
                      "/header/site/js/valtrove-menu.js" in browser_requests(base), browser_requests(base))
        style = tab.evaluate("(() => { const s = getComputedStyle(document.querySelector('select'));"
                             " return [s.color, s.backgroundColor, s.width, s.fontWeight]; })()")
        results.check("updated site: computed style", style == EXPECTED_STYLE, style)
        tab.evaluate("document.querySelector('select').focus()")
        tab.key("ArrowDown", "ArrowDown", 40)
        results.check("updated site: navigates", tab.wait("document.title", "arrived"), tab.evaluate("document.title"))
        time.sleep(0.2)
        results.check("updated site: console empty", tab.console == [], tab.console)
    finally:
        tab.close()


# The site of nested folders: each page's path, title (the caption of its
# entry) and whether it is XHTML.
SITE_PAGES = [("index.html", "Home"), ("git.html", "Git"), ("sub/index.html", "Sub"), ("sub/guide.html", "Guide"),
              ("sub/deep/page.html", "Deep"), ("sub/deep/page.xhtml", "Deep XHTML")]
# The menu's entries, relative to the site's root; "sub/" leads to sub/index.html.
SITE_ENTRIES = [("[Choose a page]", ""), ("Home", "index.html"), ("Git", "git.html"), ("Sub", "sub/"),
                ("Guide", "sub/guide.html"), ("Deep", "sub/deep/page.html"), ("Deep XHTML", "sub/deep/page.xhtml")]
VNU_JAR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules/vnu-jar/build/dist/vnu.jar")


def site_page(title, xhtml):
    if xhtml:
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n'
                '<html xmlns="http://www.w3.org/1999/xhtml" lang="en">\n<head>\n<meta charset="UTF-8" />\n'
                "<title>%s</title>\n</head>\n<body>\n<main><h1>%s</h1><p>A page<br />read as XML.</p></main>\n"
                "</body>\n</html>\n" % (title, title))
    return page(title, body="<p>A page of the site.</p>")


def nu_errors(paths):
    """The Nu Html Checker's errors of each file, as (type, text) lists; None
    when Java or the checker is missing."""
    java = shutil.which("java")
    if java is None or not os.path.exists(VNU_JAR):
        return None
    result = subprocess.run([java, "-jar", VNU_JAR, "--format", "json", "--exit-zero-always"] + paths,
                            capture_output=True, stdin=subprocess.DEVNULL)
    errors = {path: [] for path in paths}
    for message in json.loads(result.stderr.decode("utf-8") or "{}").get("messages", []):
        path = urllib.parse.unquote(urllib.parse.urlsplit(message.get("url", "")).path)
        if message.get("type") == "error" and path in errors:
            errors[path].append(message.get("message"))
    return errors


def test_site_folders(gen, browser, base, root, results, shots):
    """Pages in nested folders, each with the menu as typed (as --insert
    writes it without a root), updated with --mark-current: every entry of
    every page leads to an existing page, its own entry chosen."""
    entries = "".join("%s=%s\r\n" % entry for entry in SITE_ENTRIES)
    write(os.path.join(root, "site.vtm"), ("Valtrove Project File. Do Not Edit! label=Site\r\n\r\n\r\n0\r\n\r\n"
                                           "Docs\r\n%s\r\n" % entries).encode("utf-8"))
    for form, options in (("inline", []), ("file", ["--script", "file"])):
        name = "site of folders, " + form
        folder = "folders-" + form
        paths = []
        for path, title in SITE_PAGES:
            write(os.path.join(root, folder, path), site_page(title, path.endswith(".xhtml")))
            paths.append(os.path.join(root, folder, path))
        bare = nu_errors(paths)
        for path, _ in SITE_PAGES:
            page_path = "%s/%s" % (folder, path)
            run_gen(gen, ["site.vtm"] + options + ["--insert", page_path, "-o", page_path], root)
        status, _, err = run_gen(gen, ["site.vtm", "--mark-current"] + options + ["--update", folder], root)
        results.check(name + ": --update", status == 0 and err == "valtrove-gen: 6 updated, 0 already current, "
                      "0 without the menu, 0 failed\n", err)
        times = [os.stat(path).st_mtime_ns for path in paths]
        status, _, err = run_gen(gen, ["site.vtm", "--mark-current"] + options + ["--update", folder], root)
        results.check(name + ": a second --update writes nothing", status == 0 and "0 updated, 6 already current"
                      in err and times == [os.stat(path).st_mtime_ns for path in paths], err)
        checked = nu_errors(paths)
        if bare is not None:
            added = {path: [e for e in checked[path] if e not in bare[path]] for path in paths}
            results.check(name + ": the Nu Html Checker finds no new error", not any(added.values()), added)
        for path, title in SITE_PAGES:
            url = "%s/%s/%s" % (base, folder, path)
            tab = Tab(browser)
            try:
                del browser_requests(base)[:]
                if not results.check("%s: %s loads" % (name, path), tab.open(url) and tab.wait("document.title", title)):
                    continue
                chosen = tab.evaluate("(() => { const s = document.querySelector('select');"
                                      " return s.options[s.selectedIndex].text; })()")
                results.check("%s: %s has its own entry chosen" % (name, path), chosen == title, chosen)
                if path.endswith(".xhtml"):
                    kind = tab.evaluate("document.contentType")
                    results.check("%s: %s is read as XML" % (name, path), kind == "application/xhtml+xml", kind)
                if form == "file":
                    scripts = [r for r in browser_requests(base) if r.endswith("valtrove-menu.js")]
                    results.check("%s: %s loads the one script file at the root" % (name, path),
                                  scripts == ["/%s/valtrove-menu.js" % folder], scripts)
                if shots and form == "inline" and path == "sub/guide.html":
                    # The list shown open, the chosen entry marked.
                    tab.evaluate("(() => { document.querySelector('select').size = %d;"
                                 " const p = document.createElement('p'); p.style.font = '14px sans-serif';"
                                 " p.textContent = %s + location.pathname; document.body.append(p); return 1; })()"
                                 % (len(SITE_ENTRIES), json.dumps("The menu shows the page's own entry as chosen: ")))
                    tab.screenshot(os.path.join(shots, "site-subfolder-own-entry.png"))
                reached = []
                for index, (caption, _) in enumerate(SITE_ENTRIES):
                    if index == 0:
                        continue
                    tab.open(url)
                    tab.evaluate("(() => { const s = document.querySelector('select'); s.selectedIndex = %d;"
                                 " s.dispatchEvent(new Event('change')); return 1; })()" % index)
                    if not tab.wait("document.title", caption):
                        reached.append((caption, tab.evaluate("location.href + ' ' + document.title")))
                results.check("%s: from %s every entry reaches its page" % (name, path), reached == [], reached)
                time.sleep(0.1)
                results.check("%s: %s console empty" % (name, path), tab.console == [], tab.console)
            finally:
                tab.close()

        # Shown again after a choice, the prompt is the page's own entry.
        again = ["site.vtm", "--mark-current", "--show-prompt-again", "--open-in", "new"] + options
        status, _, err = run_gen(gen, again + ["--update", folder], root)
        results.check(name + ": --update, prompt shown again", status == 0, err)
        tab = Tab(browser)
        try:
            tab.open("%s/%s/sub/guide.html" % (base, folder))
            # A key, as a visitor chooses: a window opens only for a user's act.
            tab.evaluate("document.querySelector('select').focus()")
            tab.key("ArrowUp", "ArrowUp", 38)
            opened = browser.wait_for(lambda e: e.get("method") == "Target.targetCreated"
                                      and e["params"]["targetInfo"]["type"] == "page"
                                      and e["params"]["targetInfo"].get("openerId") == tab.target)
            arrived = opened is not None and wait_target_url(browser, opened["params"]["targetInfo"]["targetId"],
                                                             "%s/%s/sub/" % (base, folder))
            results.check(name + ": the new window shows sub/", arrived, opened)
            if opened is not None:
                browser.send("Target.closeTarget", {"targetId": opened["params"]["targetInfo"]["targetId"]})
            results.check(name + ": the menu shows the page's own entry again",
                          tab.wait("document.querySelector('select').selectedIndex", 4),
                          tab.evaluate("document.querySelector('select').selectedIndex"))
        finally:
            tab.close()


_servers = {}


def browser_requests(base):
    return _servers[base].requests


def find_chromium():
    for candidate in [os.environ.get("VALTROVE_CHROMIUM", "")] + CHROMIUM_CANDIDATES:
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("gen")
    parser.add_argument("--shots", help="save screenshots of the menus into this folder")
    options = parser.parse_args()
    options.gen = os.path.abspath(options.gen)
    chromium = find_chromium()
    if chromium is None:
        print("SKIPPED: Chromium is missing (Debian package chromium; run scripts/setup.sh)")
        return SKIPPED
    if options.shots:
        os.makedirs(options.shots, exist_ok=True)

    root = tempfile.mkdtemp(prefix="valtrove_chromium_")
    server = Server(root)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    _servers[base] = server
    browser = Browser(chromium, os.path.join(root, ".profile"))
    results = Results()
    try:
        browser.send("Target.setDiscoverTargets", {"discover": True})
        test_file_menus(options.gen, browser, base, root, results, options.shots)
        if options.shots:
            shoot_menu(options.gen, browser, base, root, options.shots)
        test_pages_without_charset_or_body(options.gen, browser, base, root, results, options.shots)
        test_updated_site(options.gen, browser, base, root, results)
        test_site_folders(options.gen, browser, base, root, results, options.shots)
    finally:
        browser.close()
        server.shutdown()
        if os.environ.get("VALTROVE_KEEP_PAGES"):
            print("pages kept in " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    print("%d passed, %d failed" % (results.passed, results.failed))
    return 0 if results.failed == 0 and results.passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
