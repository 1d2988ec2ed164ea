#!/usr/bin/python3
"""An SMTP server on 127.0.0.1 for the tests.

Requires AUTH (LOGIN or PLAIN) with the given user and password, optionally
speaks TLS from the first byte with the given certificate and key, refuses
recipients listed with --reject, and saves every message it accepts as
<n>.eml in the given folder. The port actually bound is printed on the first
line of standard output once the server listens.

  smtp_server.py --folder DIR --user U --password P [--cert PEM --key PEM]
                 [--reject ADDRESS ...] [--stall]

--stall accepts connections and never answers (a server that hangs).
"""
import argparse
import asyncio
import itertools
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--reject", action="append", default=[])
    parser.add_argument("--stall", action="store_true")
    return parser.parse_args()


class SavingHandler:
    def __init__(self, folder, rejected):
        self.folder = folder
        self.rejected = {address.lower() for address in rejected}
        self.numbers = itertools.count(1)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.rejected:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        name = os.path.join(self.folder, "%d.eml" % next(self.numbers))
        with open(name + ".part", "wb") as target:
            target.write(envelope.original_content)
        with open(name + ".envelope", "w", encoding="utf-8") as target:
            target.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        os.replace(name + ".part", name)
        return "250 Message accepted"


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode("utf-8") == user
              and auth_data.password.decode("utf-8") == password)
        return AuthResult(success=ok, handled=False)
    return authenticate


async def stall(reader, writer):
    await asyncio.sleep(3600)


async def serve(arguments):
    context = None
    if arguments.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(arguments.cert, arguments.key)
    if arguments.stall:
        server = await asyncio.start_server(stall, "127.0.0.1", 0)
    else:
        handler = SavingHandler(arguments.folder, arguments.reject)
        authenticator = make_authenticator(arguments.user, arguments.password)

        def factory():
            return SMTP(handler, hostname="localhost", authenticator=authenticator,
                        auth_required=True, auth_require_tls=False)

        server = await asyncio.get_running_loop().create_server(factory, "127.0.0.1", 0, ssl=context)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


def main():
    try:
        asyncio.run(serve(parse_arguments()))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
