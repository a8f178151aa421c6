#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Where passwords, tickets and keys must not turn up, whatever becomes of a command.

usage: secrets_test.py --orxaccount PROGRAM --devserver PROGRAM
"""

import socket
import subprocess
import sys
from pathlib import Path

import support
from support import PASSWORD, CommandLine, main

PROXY_PASSWORD = "proxy-canary-7c1f"


class Canaries(CommandLine):
    def setUp(self):
        super().setUp()
        self.shown = ""
        self.secrets = [PASSWORD, self.environment["ORXACCOUNT_APP_KEY"], PROXY_PASSWORD]

    def run_tool(self, *arguments, **options):
        done = super().run_tool(*arguments, **options)
        if "--show-ticket" not in arguments:
            self.shown += done.stdout + done.stderr
        return done

    def sign_in(self, code, *more, password=PASSWORD, **environment):
        self.expect(code, "login", "--login", self.login, "--password-stdin", "--verbose", *more,
                    typed=password + "\n", **environment)

    def refused_port(self):
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            return closed.getsockname()[1]

    def files_with(self, secret):
        return [str(file.relative_to(self.home)) for file in self.home.rglob("*")
                if file.is_file() and secret.encode() in file.read_bytes()]

    def fail_in_every_way(self):
        port = self.refused_port()
        host = support.service.ready["hosts"][0]
        self.sign_in(3, ORXACCOUNT_CONNECT=f"{host}=127.0.0.1:{port}")
        self.sign_in(3, ORXACCOUNT_CA_FILE="/dev/null")
        self.sign_in(3, ORXACCOUNT_PROXY=f"http://ada:{PROXY_PASSWORD}@127.0.0.1:{port}")
        self.sign_in(2, ORXACCOUNT_PROXY=f"http://ada:{PROXY_PASSWORD}@")
        self.sign_in(1, password="not " + PASSWORD)
        self.sign_in(1, ORXACCOUNT_APP_KEY="not " + self.environment["ORXACCOUNT_APP_KEY"])

    def test_are_neither_printed_nor_left_in_files(self):
        self.sign_up()
        self.secrets.append(self.ticket())
        self.expect(0, "whoami")
        self.expect(0, "status", "--json")
        self.fail_in_every_way()
        self.sign_in(0)
        self.secrets.append(self.ticket())
        for secret in self.secrets[:3]:
            self.assertEqual(self.files_with(secret), [])
        # The store is the one place of the ticket.
        self.assertEqual([Path(file).parts[:3] for file in self.files_with(self.secrets[-1])],
                         [(".local", "share", "orxaccount")])
        self.expect(0, "login-ticket", "--ticket-stdin", "--verbose", typed=self.ticket() + "\n")
        self.expect(0, "logout")
        for secret in self.secrets:
            self.assertNotIn(secret, self.shown)
            self.assertEqual(self.files_with(secret), [])

    def test_stand_in_no_process_list_while_a_call_waits(self):
        with socket.create_server(("127.0.0.1", 0)) as silent:
            self.connect_to(silent)
            with subprocess.Popen(
                    [support.programs.orxaccount, "login", "--login", self.login,
                     "--password-stdin"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, cwd=self.home, env=self.environment) as tool:
                self.addCleanup(tool.kill)
                tool.stdin.write(PASSWORD.encode() + b"\n")
                tool.stdin.flush()
                silent.settimeout(support.WAIT)
                silent.accept()[0].close()
                for place in ("cmdline", "environ"):
                    shown = Path("/proc", str(tool.pid), place).read_bytes()
                    self.assertNotIn(PASSWORD.encode(), shown)
                children = Path("/proc", str(tool.pid), "task", str(tool.pid), "children")
                self.assertEqual(children.read_text(encoding="ascii"), "")
                tool.kill()


if __name__ == "__main__":
    sys.exit(main(__doc__))
