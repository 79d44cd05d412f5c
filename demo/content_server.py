#!/usr/bin/env python3
"""The demo content server: the configurator page, its art, the appcast feed
and the content-updates file, on loopback only.

Usage: content_server.py [--port N] [--latest-version V] [--ready-file F]
Prints "content server: http://127.0.0.1:PORT" once it listens (port 0 picks
a free one) and, with --ready-file, writes the origin into that file too.
"""
import argparse
import functools
import http.server
import json
import os
import sys

SITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "site")
APPCAST_PATH = "/v2/installer/latest/appcast-win.xml"
UPDATES_PATH = "/v2/latest/content/updates.json"


def appcast(version):
    return f"""<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Quillora</title>
    <item>
      <title>Quillora {version}</title>
      <enclosure url="https://content.quillora.invalid/installer/Quillora-{version}.exe"
                 sparkle:version="{version}" length="0" type="application/octet-stream"/>
    </item>
  </channel>
</rss>
"""


class Handler(http.server.SimpleHTTPRequestHandler):
    latest_version = "1.0.1028-beta"

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == APPCAST_PATH:
            return self.send_text(appcast(self.latest_version), "application/rss+xml")
        if path == UPDATES_PATH:
            updates = {"client": self.latest_version, "content": "2026.12.1",
                       "art": ["dawn.jpg", "meadow.jpg", "tide.jpg", "dusk.jpg"]}
            return self.send_text(json.dumps(updates), "application/json")
        return super().do_GET()

    def send_text(self, text, content_type):
        body = text.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(body)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write("content server: " + (format % args) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--latest-version", default="1.0.1028-beta")
    parser.add_argument("--ready-file")
    options = parser.parse_args()
    Handler.latest_version = options.latest_version
    handler = functools.partial(Handler, directory=SITE)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    print(f"content server: {origin}", flush=True)
    if options.ready_file:
        with open(options.ready_file + ".tmp", "w") as ready:
            ready.write(origin)
        os.replace(options.ready_file + ".tmp", options.ready_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
