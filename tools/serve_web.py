#!/usr/bin/env python3
"""Serves the browser build's site on 127.0.0.1 for trying it:
  serve_web.py SITE_DIR [PORT]
Only this machine can reach it. The offline cache of the page (sw.js)
works here as on any host with https, since 127.0.0.1 counts as secure."""
import functools
import http.server
import sys

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".webmanifest": "application/manifest+json",
         ".json": "application/json", ".MSG": "application/octet-stream", ".PAK": "application/octet-stream",
         ".DAT": "application/octet-stream"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        # Each visit sees the build as it is now; the page's own cache
        # (the service worker) keeps it for offline use.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    site = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8640
    handler = functools.partial(Handler, directory=site)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {site} on http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
