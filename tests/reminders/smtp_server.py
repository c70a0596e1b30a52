#!/usr/bin/python3
"""A local SMTP server for the tests, on a free loopback port.

Usage: smtp_server.py FOLDER MODE
  MODE capture      accept every message
       reject-rcpt  answer 550 to every recipient
       reject-rcpt-escapes  answer 550 to every recipient with a long reply
                    holding terminal escapes
       auth-required answer 530 to MAIL, as a server that wants a login does
       slow         accept every message, answering MAIL, RCPT and DATA 1.5 s late each
       silent-at-data  never answer the DATA command
       silent-after-data  take the message and never answer its final dot

Writes the chosen port to FOLDER/port once it listens. Each accepted message
is saved as FOLDER/mailNNN.eml (the bytes received) with FOLDER/mailNNN.json
(the envelope: sender and recipients); the .eml appears last, whole.
Stops on SIGTERM.
"""
import asyncio
import json
import os
import signal
import sys

from aiosmtpd.smtp import SMTP


class SilentAtData(SMTP):
    """Goes quiet when the client says DATA, the connection left open."""

    async def smtp_DATA(self, arg):
        await asyncio.Event().wait()


class Handler:
    def __init__(self, folder, reject_rcpt, delay=0.0, want_login=False):
        self.folder = folder
        self.reject_rcpt = reject_rcpt
        self.want_login = want_login
        self.delay = delay
        self.count = 0
        self.silent_after_data = False

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        await asyncio.sleep(self.delay)
        if self.want_login:
            return '530 5.7.0 Authentication required'
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return '250 OK'

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        await asyncio.sleep(self.delay)
        if self.reject_rcpt == 'escapes':
            return '550 \x1b[2J\x1b[31mNo ' + 'x' * 300
        if self.reject_rcpt:
            return '550 5.1.1 No such user here'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        await asyncio.sleep(self.delay)
        if self.silent_after_data:
            await asyncio.Event().wait()
        self.count += 1
        base = os.path.join(self.folder, 'mail%03d' % self.count)
        with open(base + '.json', 'w') as f:
            json.dump({'mailFrom': envelope.mail_from, 'rcptTos': envelope.rcpt_tos,
                       'heloName': session.host_name}, f)
        with open(base + '.tmp', 'wb') as f:
            f.write(envelope.original_content)
        os.rename(base + '.tmp', base + '.eml')
        return '250 Message accepted for delivery'


async def main(folder, mode):
    loop = asyncio.get_running_loop()
    reject = 'escapes' if mode == 'reject-rcpt-escapes' else mode == 'reject-rcpt'
    handler = Handler(folder, reject, 1.5 if mode == 'slow' else 0.0, mode == 'auth-required')
    handler.silent_after_data = mode == 'silent-after-data'
    kind = SilentAtData if mode == 'silent-at-data' else SMTP
    server = await loop.create_server(lambda: kind(handler, hostname='capture.test'), '127.0.0.1', 0)
    port = server.sockets[0].getsockname()[1]
    with open(os.path.join(folder, 'port.tmp'), 'w') as f:
        f.write(str(port))
    os.rename(os.path.join(folder, 'port.tmp'), os.path.join(folder, 'port'))
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    await stop.wait()
    server.close()
    await server.wait_closed()


if __name__ == '__main__':
    asyncio.run(main(sys.argv[1], sys.argv[2]))
