#!/usr/bin/env python3
# The game's web server as the end-to-end tests see it: serves a test page at
# /btw/entry_client.php on 127.0.0.1 and reports every request as one line on stdout.
import http.server
import socketserver
import sys
import urllib.parse

# The page reports what it sees to /event; each report waits for the one before.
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
  var chain = Promise.resolve();
  function report(name, fields) {
    var query = new URLSearchParams(fields || {});
    query.set('name', name);
    chain = chain.then(function () {
      return fetch('/event?' + query.toString(), {cache: 'no-store'});
    });
    return chain;
  }
  function size() {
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


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/btw/entry_client.php":
            self.report("PAGE", url.path, {"cookie": self.headers.get("Cookie", "")})
            body = PAGE.encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Set-Cookie", "visited=yes; Max-Age=86400; Path=/")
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

    def report(self, kind, name, fields):
        items = " ".join("%s=%s" % (k, fields[k].replace(" ", "_")) for k in sorted(fields))
        print(("%s %s %s" % (kind, name, items)).rstrip(), flush=True)

    def log_message(self, format, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
