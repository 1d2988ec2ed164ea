#!/usr/bin/python3
"""A fixed HTTP page on 127.0.0.1 for tests and the demo.

Every GET answers the same body with the chosen status. The port actually
bound is printed on the first line of standard output once the server listens.
With --endless the body is sent again and again without a length until the
client goes away (a page that never ends), --pause seconds apart. With
--answers N only the first N requests get the page; later ones find the
connection closed without a reply (a page that went down).

  http-echo.py [--port N] (--body TEXT | --body-file PATH) [--status CODE] [--delay SECONDS]
               [--endless [--pause SECONDS]] [--answers N]
"""
import argparse
import http.server
import itertools
import sys
import time


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--body", help="body text (UTF-8)")
    source.add_argument("--body-file", help="file whose bytes are the body")
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--delay", type=float, default=0.0,
                        help="seconds to wait before answering (a stalled page)")
    parser.add_argument("--endless", action="store_true",
                        help="repeat the body forever, without a length")
    parser.add_argument("--pause", type=float, default=0.0,
                        help="with --endless: seconds between repetitions (a page that drips)")
    parser.add_argument("--answers", type=int, default=0,
                        help="> 0: requests answered before the page goes down")
    return parser.parse_args()


def read_body(arguments):
    if arguments.body_file is not None:
        with open(arguments.body_file, "rb") as source:
            return source.read()
    return arguments.body.encode("utf-8")


def make_handler(body, status, delay, endless, pause, answers):
    served = itertools.count(1)

    class FixedPage(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            if answers > 0 and next(served) > answers:
                self.close_connection = True
                return
            if delay > 0:
                time.sleep(delay)
            self.send_response(status)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            if not endless:
                self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            if endless:
                self.write_forever()
            else:
                self.wfile.write(body)

        def write_forever(self):
            chunk = body or b"0"
            try:
                while True:
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    if pause > 0:
                        time.sleep(pause)
            except (BrokenPipeError, ConnectionResetError):
                pass

        def log_message(self, format, *args):
            sys.stderr.write("http-echo: " + (format % args) + "\n")

    return FixedPage


def main():
    arguments = parse_arguments()
    handler = make_handler(read_body(arguments), arguments.status, arguments.delay,
                           arguments.endless, arguments.pause, arguments.answers)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", arguments.port), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
