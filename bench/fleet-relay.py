#!/usr/bin/env python3
"""Loopback TCP relay that holds every chunk for a fixed time in each direction.

Listens on 127.0.0.1 (port 0 picks a free one and prints it on the first
line of standard output) and forwards to a loopback target: a store's link
over the internet, for the fleet benchmark. Ends by itself after --lifetime
seconds.
"""
import argparse
import asyncio
import sys


async def pump(reader, writer, delay):
    """Copies reader to writer; each chunk leaves `delay` seconds after it came in."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        try:
            while True:
                due, data = await queue.get()
                pause = due - loop.time()
                if pause > 0:
                    await asyncio.sleep(pause)
                if data is None:
                    break
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            pass
        finally:
            writer.close()

    sender = asyncio.create_task(deliver())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            queue.put_nowait((loop.time() + delay, data))
    except (ConnectionError, OSError):
        pass
    finally:
        queue.put_nowait((loop.time() + delay, None))
        await sender


async def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--target-port", type=int, required=True)
    parser.add_argument("--delay-ms", type=float, default=25.0)
    parser.add_argument("--lifetime", type=float, default=3600.0)
    args = parser.parse_args()
    delay = args.delay_ms / 1000.0

    async def relay(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", args.target_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pump(client_reader, server_writer, delay), pump(server_reader, client_writer, delay))

    server = await asyncio.start_server(relay, "127.0.0.1", args.port)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        try:
            await asyncio.wait_for(server.serve_forever(), timeout=args.lifetime)
        except asyncio.TimeoutError:
            print("relay: lifetime over", file=sys.stderr)


if __name__ == "__main__":
    asyncio.run(main())
