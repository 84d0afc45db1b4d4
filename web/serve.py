"""Serves the built page as a host should: its files as they are, with the page's own
Content-Security-Policy (the one its index.html states in a <meta>) as a header too, and
frame-ancestors 'none', which only a header can carry: no other site may frame the page.
usage: serve.py PAGE_FOLDER [PORT]  (127.0.0.1, 8080 unless told)"""
import functools
import html.parser
import http.server
import os
import sys


class _Policy(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.policy = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "meta" and (a.get("http-equiv") or "").lower() == "content-security-policy":
            self.policy = a.get("content")


def policy_of(page):
    """The header's policy: the page's own, and no framing."""
    parser = _Policy()
    with open(os.path.join(page, "index.html"), encoding="utf-8") as f:
        parser.feed(f.read())
    if not parser.policy:
        raise SystemExit("serve.py: index.html states no Content-Security-Policy")
    return parser.policy.rstrip("; ") + "; frame-ancestors 'none'"


class PageHandler(http.server.SimpleHTTPRequestHandler):
    policy = ""

    def end_headers(self):
        self.send_header("Content-Security-Policy", self.policy)
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, *args):
        pass


def handler(page):
    """A request handler for the page folder, with its headers."""
    return functools.partial(type("Page", (PageHandler,), {"policy": policy_of(page)}), directory=page)


if __name__ == "__main__":
    page = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler(page))
    print("serving the page on http://127.0.0.1:%d/ (Ctrl-C ends it)" % port)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
