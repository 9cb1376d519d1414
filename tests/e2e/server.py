#!/usr/bin/env python3
# The game's web server as the end-to-end tests see it: serves a test page at
# /btw/entry_client.php on 127.0.0.1 (and the pages of the browser tests, over HTTP or HTTPS)
# and reports every request as one line on stdout.
import http.server
import socketserver
import ssl
import sys
import threading
import urllib.parse

# The pages report what they see to /event; each report waits for the one before.
REPORT_SCRIPT = """  var chain = Promise.resolve();
  function report(name, fields) {
    var query = new URLSearchParams(fields || {});
    query.set('name', name);
    chain = chain.then(function () {
      return fetch('/event?' + query.toString(), {cache: 'no-store'});
    });
    return chain;
  }
"""

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Quelvane test page</title>
<style>
  html, body { margin: 0; height: 100%; overflow: hidden; font-family: sans-serif; }
  body { background: linear-gradient(135deg, #263478, #1896a0); color: #faf6e8; }
  main { padding: 40px; }
  h1 { font-size: 40px; margin: 0 0 16px; }
  #size { font-size: 24px; }
</style></head>
<body><main>
  <h1>Quelvane entry page</h1>
  <p id="size"></p>
  <p id="webview"></p>
</main>
<script>
""" + REPORT_SCRIPT + """  function size() {
    return {w: window.innerWidth, h: window.innerHeight};
  }
  function showSize() {
    document.getElementById('size').textContent =
        'The browser covers ' + window.innerWidth + ' x ' + window.innerHeight + ' pixels.';
  }
  var webview = window.chrome && window.chrome.webview;
  var postMessageType = webview ? typeof webview.postMessage : 'missing';
  var posted = 'no';
  try {
    if (webview) { webview.postMessage({hello: 'host'}); posted = 'yes'; }
  } catch (error) {
    posted = 'threw ' + error;
  }
  document.getElementById('webview').textContent =
      'window.chrome.webview.postMessage: ' + postMessageType;
  showSize();
  var fields = size();
  fields.postMessage = postMessageType;
  fields.posted = posted;
  report('load', fields);
  window.addEventListener('resize', function () { showSize(); report('resize', size()); });
  window.addEventListener('keydown', function (event) { report('key', {key: event.key}); });
  if (location.search.indexOf('alert=1') >= 0) {
    report('before-alert').then(function () {
      alert('Hello from the page');
      report('after-alert');
    });
  }
</script>
</body></html>
"""


# Pages of the browser-behaviour tests, each on the dark blue of the entry page, reporting
# through the same /event. Buttons sit at fixed places for the tests' clicks.
BROWSER_HEAD = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%s</title>
<style>
  html, body { margin: 0; height: 100%%; overflow: hidden; background: #263478; color: #faf6e8;
               font-family: sans-serif; }
  button, a.button { position: absolute; left: 40px; width: 200px; height: 60px; font-size: 18px;
                     display: block; background: #faf6e8; color: #263478; }
</style></head><body>
<script>
""" + REPORT_SCRIPT + """  var params = new URLSearchParams(location.search);
</script>
"""

BROWSER_PAGES = {
    # Reports every key and every zoom; the key named by ?keep= is kept by the page.
    "/browser/keys": ("Quelvane keys", """<script>
  var id = Math.random().toString(36).slice(2);
  function metrics() { return {id: id, dpr: String(devicePixelRatio), w: String(innerWidth)}; }
  report('keys-load', metrics());
  addEventListener('keydown', function (event) {
    if (event.key === params.get('keep')) event.preventDefault();
    report('keys-key', {id: id, key: event.key});
  });
  addEventListener('resize', function () { report('keys-resize', metrics()); });
</script>"""),
    # Reports devicePixelRatio on load and on each resize, and that of a frame of another
    # origin (localhost), which reports on its load and whenever the key d asks it.
    "/browser/zoom": ("Quelvane zoom", """<script>
  var id = Math.random().toString(36).slice(2);
  function metrics() { return {id: id, dpr: String(devicePixelRatio), w: String(innerWidth)}; }
  report('zoom-load', metrics());
  addEventListener('resize', function () { report('zoom-resize', metrics()); });
  addEventListener('keydown', function (event) {
    if (event.key === 'd') frames[0].postMessage('report', '*');
  });
  var frame = document.createElement('iframe');
  frame.src = 'http://localhost:' + location.port + '/browser/zoom-frame';
  document.body.appendChild(frame);
</script>"""),
    "/browser/zoom-frame": ("Quelvane zoom frame", """<script>
  report('frame-load', {dpr: String(devicePixelRatio)});
  addEventListener('message', function () { report('frame-asked', {dpr: String(devicePixelRatio)}); });
</script>"""),
    # Opens a popup from a click (top button) and has a target=_blank link (below it).
    "/browser/opener": ("Quelvane opener", """
<button id="open" style="top: 40px" onclick="openPopup()">Open popup</button>
<a class="button" style="top: 140px" href="/browser/blank" target="_blank">Blank target</a>
<script>
  function openPopup() {
    var popup = window.open('/browser/popup', 'popup', 'width=420,height=300');
    report('opened', {got: popup ? 'window' : 'null'});
  }
  // The popup says hello; the key b makes the opener answer, and the popup then closes.
  var popupWindow = null;
  addEventListener('message', function (event) {
    popupWindow = event.source;
    report('opener-got', {data: String(event.data)});
  });
  addEventListener('keydown', function (event) {
    if (event.key === 'b' && popupWindow) popupWindow.postMessage('bye', '*');
  });
  report('opener-load', {dpr: String(devicePixelRatio)});
</script>"""),
    "/browser/popup": ("Quelvane popup", """<script>
  report('popup-load', {opener: window.opener ? 'yes' : 'no', w: String(innerWidth),
                        h: String(innerHeight)});
  addEventListener('message', function (event) {
    report('popup-got', {data: String(event.data)}).then(function () { window.close(); });
  });
  addEventListener('resize', function () {
    report('popup-resize', {dpr: String(devicePixelRatio)});
  });
  if (window.opener) window.opener.postMessage('hello-from-popup', '*');
</script>"""),
    "/browser/blank": ("Quelvane blank target", """<script>report('blank-load');</script>"""),
    "/browser/geo": ("Quelvane geolocation", """
<button id="locate" style="top: 40px" onclick="locate()">Where am I?</button>
<script>
  function locate() {
    var notice = window.Notification ? Notification.requestPermission() :
                                       Promise.resolve('missing');
    notice.then(function (answer) { report('notify', {answer: answer}); });
    navigator.geolocation.getCurrentPosition(
        function () { report('geo', {result: 'position'}); },
        function (error) { report('geo', {result: 'error', code: String(error.code)}); });
  }
  report('geo-load');
</script>"""),
    # Keeps the player's progress as a game does: stored on pagehide, with a beacon.
    "/page/save": ("Quelvane save", """<script>
  report('save-load', {stored: localStorage.getItem('progress') || 'none'});
  addEventListener('pagehide', function () {
    localStorage.setItem('progress', 'level-7');
    navigator.sendBeacon('/event?name=beacon&on=pagehide', 'bye');
  });
  addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') navigator.sendBeacon('/event?name=beacon&on=hidden');
  });
  addEventListener('unload', function () { navigator.sendBeacon('/event?name=beacon&on=unload'); });
</script>"""),
    # Asks "leave?" once the player has clicked it; ?busy=1 never answers instead.
    "/page/leave": ("Quelvane leave", """<script>
  var id = Math.random().toString(36).slice(2);
  addEventListener('beforeunload', function (event) {
    if (params.get('busy')) { for (;;) {} }
    event.preventDefault();
    event.returnValue = '';
  });
  addEventListener('pagehide', function () { navigator.sendBeacon('/event?name=leave-gone'); });
  addEventListener('click', function () { report('leave-click', {id: id}); });
  addEventListener('keydown', function (event) { report('leave-key', {id: id, key: event.key}); });
  report('leave-load', {id: id});
</script>"""),
    # A game's own buttons: full screen (top) and quit (below), and every size it gets.
    "/page/controls": ("Quelvane controls", """
<button id="full" style="top: 40px" onclick="document.documentElement.requestFullscreen()">Full screen</button>
<button id="quit" style="top: 140px" onclick="window.close()">Quit</button>
<script>
  function metrics() {
    return {full: document.fullscreenElement ? 'yes' : 'no', w: String(innerWidth),
            h: String(innerHeight)};
  }
  addEventListener('resize', function () { report('controls-size', metrics()); });
  addEventListener('fullscreenchange', function () { report('controls-full', metrics()); });
  addEventListener('keydown', function (event) {
    if (event.key === params.get('keep')) event.preventDefault();
    report('controls-key', {key: event.key});
  });
  report('controls-load', metrics());
</script>"""),
    # A plain link away from the game, for the history keys.
    "/page/first": ("Quelvane first", """
<a class="button" style="top: 40px" href="/page/second">Second</a>
<script>report('history', {at: 'first'});</script>"""),
    "/page/second": ("Quelvane second", """<script>report('history', {at: 'second'});</script>"""),
    # A plain link from the game's colour to a page without a background (PLAIN_PAGE).
    "/page/coloured": ("Quelvane coloured", """
<a class="button" style="top: 40px" href="/page/plain">Plain</a>
<script>report('coloured');</script>"""),
    # Saves a file as it loads; reports every button pressed on it, and has a full-screen
    # button (top left).
    "/page/downloads": ("Quelvane downloads", """
<button id="full" style="top: 40px" onclick="document.documentElement.requestFullscreen()">Full screen</button>
<script>
  addEventListener('mousedown', function (event) {
    report('press', {button: String(event.button), x: String(event.clientX),
                     y: String(event.clientY)});
  });
  addEventListener('contextmenu', function (event) { event.preventDefault(); });
  addEventListener('fullscreenchange', function () {
    report('downloads-full', {full: document.fullscreenElement ? 'yes' : 'no'});
  });
  report('downloads-load').then(function () { location.href = '/files/save.dat'; });
</script>"""),
    "/browser/download": ("Quelvane download", """<script>
  report('download-page').then(function () { location.href = '/files/report.txt'; });
</script>"""),
}

DOWNLOAD_BODY = b"fresh report\n"

# A page with no background of its own (a login or news page): only a line at its top.
PLAIN_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Quelvane plain</title></head>
<body><p>No background here.</p><script>
""" + REPORT_SCRIPT + """  report('plain');
</script></body></html>"""

# A dark page (without colour: plain=1) whose first paint is held: the parser waits in the
# head for a script that the server answers only after HELD_SECONDS or once /page/release
# came, so until then nothing of the page but its style is known.
HELD_PAGE = """<!DOCTYPE html>
<html%s><head><meta charset="utf-8"><title>Quelvane held</title>
<script src="/page/held.js"></script>
</head><body><p style="position: fixed; inset: 0; margin: 0; background: #faf6e8">The rest of
the page.</p></body></html>"""
HELD_SECONDS = 60
_released = threading.Event()



# Requests are served on threads of their own: one line at a time reaches the test, never
# two run together ("420EVENT ...").
_say_lock = threading.Lock()


def say(line):
    with _say_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/btw/entry_client.php":
            self.report("PAGE", url.path, {"cookie": self.headers.get("Cookie", "")})
            body = PAGE.encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Set-Cookie", "visited=yes; Max-Age=86400; Path=/")
        elif url.path in BROWSER_PAGES:
            self.report("PAGE", url.path, {})
            title, script = BROWSER_PAGES[url.path]
            body = ((BROWSER_HEAD % title) + script + "</body></html>").encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
        elif url.path == "/page/plain":
            self.report("PAGE", url.path, {})
            body = PLAIN_PAGE.encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
        elif url.path == "/page/held":
            self.report("PAGE", url.path, {})
            _released.clear()
            plain = urllib.parse.parse_qs(url.query).get("plain") == ["1"]
            style = "" if plain else ' style="background: #203040"'
            body = (HELD_PAGE % style).encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Cache-Control", "no-store")  # each start is held anew
        elif url.path == "/page/held.js":
            self.report("HELD", url.path, {})
            _released.wait(HELD_SECONDS)
            self.report("ANSWERED", url.path, {})
            body = b"// held until now"
            self.send_response(200)
            self.send_header("Content-Type", "text/javascript")
            self.send_header("Cache-Control", "no-store")
        elif url.path == "/page/release":
            _released.set()
            body = b"ok"
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
        elif url.path.startswith("/files/"):
            self.report("FILE", url.path, {})
            body = DOWNLOAD_BODY
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition",
                             'attachment; filename="%s"' % url.path[len("/files/"):])
        elif url.path == "/event":
            fields = dict(urllib.parse.parse_qsl(url.query))
            self.report("EVENT", fields.pop("name", ""), fields)
            body = b"ok"
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
        else:
            body = b"not found"
            self.send_response(404)
            self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    # Beacons come as POST; their body is read and dropped, and they are answered as a GET.
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        if length:
            self.rfile.read(length)
        self.do_GET()

    def report(self, kind, name, fields):
        items = " ".join("%s=%s" % (k, fields[k].replace(" ", "_")) for k in sorted(fields))
        say(("%s %s %s" % (kind, name, items)).rstrip())

    def log_message(self, format, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    tls = None  # an ssl.SSLContext when serving HTTPS

    def get_request(self):
        connection, address = super().get_request()
        if self.tls is not None:
            connection = self.tls.wrap_socket(connection, server_side=True,
                                              do_handshake_on_connect=False)
        return connection, address

    def finish_request(self, request, client_address):
        if self.tls is not None:
            try:
                request.do_handshake()
            except (ssl.SSLError, OSError):
                say("TLS refused by the client")
                return
        super().finish_request(request, client_address)


def main():
    # server.py [port] [--tls CERT KEY]: a port of 0 (the default) is any free one.
    args = sys.argv[1:]
    tls = None
    if "--tls" in args:
        at = args.index("--tls")
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args[at + 1], args[at + 2])
        del args[at:at + 3]
    port = int(args[0]) if args else 0
    server = Server(("127.0.0.1", port), Handler)
    server.tls = tls
    say("PORT %d" % server.server_address[1])
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
