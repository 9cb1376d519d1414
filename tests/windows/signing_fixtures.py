# Throwaway keys for the signing test: self-signed certificates made with openssl, and a
# timestamp authority on loopback answering RFC 3161 requests with `openssl ts -reply`.
import http.server
import os
import subprocess
import threading


def self_signed_certificate(openssl, folder, name, subject, extended_usage):
    """A certificate valid for two days and its unencrypted key, as folder/name.pem and
    folder/name.key."""
    cert, key = (os.path.join(folder, name + suffix) for suffix in (".pem", ".key"))
    subprocess.run([openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", subject,
                    "-addext", "extendedKeyUsage=" + extended_usage,
                    "-addext", "keyUsage=digitalSignature"], check=True, capture_output=True)
    return cert, key


TSA_CONFIG = """[ tsa ]
default_tsa = quelvane_test
[ quelvane_test ]
serial = {folder}/tsa.serial
signer_cert = {folder}/tsa.pem
signer_key = {folder}/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512
ess_cert_id_alg = sha256
"""


class TimestampServer:
    """An RFC 3161 timestamp authority at url, serving from a thread until closed; cert is
    its certificate and requests counts what it answered."""

    def __init__(self, openssl, folder):
        self.cert, _ = self_signed_certificate(openssl, folder, "tsa",
                                               "/CN=Quelvane test timestamps",
                                               "critical,timeStamping")
        config = os.path.join(folder, "tsa.cnf")
        with open(config, "w") as f:
            f.write(TSA_CONFIG.format(folder=folder))
        with open(os.path.join(folder, "tsa.serial"), "w") as f:
            f.write("01\n")
        self.requests = 0
        authority = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers["Content-Length"]))
                reply = subprocess.run([openssl, "ts", "-reply", "-config", config,
                                        "-queryfile", "/dev/stdin", "-out", "/dev/stdout"],
                                       input=query, capture_output=True)
                authority.requests += 1
                self.send_response(200 if reply.returncode == 0 else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply.stdout)))
                self.end_headers()
                self.wfile.write(reply.stdout)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.server.shutdown()
        self.server.server_close()
