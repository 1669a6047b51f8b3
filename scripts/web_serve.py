#!/usr/bin/env python3
"""Serves the page's site folder on 127.0.0.1, sending a file's precompressed form (FILE.br
or FILE.gz beside it) when the browser accepts that encoding, with its Content-Encoding.
   web_serve.py SITE_DIR [PORT]     (PORT 0: any free port)
Prints the address it serves on as its first line. Only files inside SITE_DIR are sent;
the compressed forms themselves are not asked for by name. Every answer must be checked
again (no-cache), and a file the browser holds already costs a 304 (ETag)."""
import http.server
import os
import sys

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.ico': 'image/x-icon',
}


class Handler(http.server.BaseHTTPRequestHandler):
    site = ''
    # Chromium keeps an HTTP/1.0 answer without a date of change but does not revalidate
    # it by its ETag: the service worker's install would fetch every file a second time.
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def send_file(self, head):
        name = self.path.split('?', 1)[0].split('#', 1)[0]
        if name.endswith('/'):
            name += 'index.html'
        path = os.path.realpath(os.path.join(self.site, name.lstrip('/')))
        if not path.startswith(self.site + os.sep) or not os.path.isfile(path) \
                or path.endswith(('.br', '.gz')):
            self.send_error(404)
            return
        accepted = [part.split(';', 1)[0].strip() for part in self.headers.get('Accept-Encoding', '').split(',')]
        kind = TYPES.get(os.path.splitext(path)[1], 'application/octet-stream')
        encoding = None
        for suffix, name in (('.br', 'br'), ('.gz', 'gzip')):
            if name in accepted and os.path.isfile(path + suffix):
                encoding = name
                path += suffix
                break
        info = os.stat(path)
        tag = '"%x-%x"' % (info.st_mtime_ns, info.st_size)
        if tag in [part.strip() for part in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            self.send_header('ETag', tag)
            self.send_header('Vary', 'Accept-Encoding')
            self.end_headers()
            return
        with open(path, 'rb') as f:
            body = f.read()
        self.send_response(200)
        self.send_header('ETag', tag)
        self.send_header('Content-Type', kind)
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.send_header('Vary', 'Accept-Encoding')
        # The service worker keeps the game's files by version; the browser asks again
        # every time, and an unchanged file costs a 304 (its tag names the file sent).
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if not head:
            self.wfile.write(body)

    def do_GET(self):
        self.send_file(False)

    def do_HEAD(self):
        self.send_file(True)


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write('usage: web_serve.py SITE_DIR [PORT]\n')
        return 2
    Handler.site = os.path.realpath(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8080
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
    print('serving %s on http://127.0.0.1:%d/ (Ctrl+C stops)' % (Handler.site, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
