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
        # Temporary files are looked through with all others.
        self.environment["TMPDIR"] = str(self.home / "temporary")
        Path(self.environment["TMPDIR"]).mkdir()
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

    def places_of_waiting(self, silent, *arguments):
        """The command line, the environment and the children of a call that waits for `silent`."""
        with subprocess.Popen(
                [support.programs.orxaccount, *arguments], stdin=subprocess.PIPE,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=self.home,
                env=self.environment) as tool:
            self.addCleanup(tool.kill)
            tool.stdin.write(PASSWORD.encode() + b"\n")
            tool.stdin.flush()
            silent.settimeout(support.WAIT)
            with silent.accept()[0]:
                process = Path("/proc", str(tool.pid))
                line, variables = ((process / name).read_text("utf-8").rstrip("\0").split("\0")
                                   for name in ("cmdline", "environ"))
                children = (process / "task" / str(tool.pid) / "children").read_text("ascii")
                tool.kill()
        self.assertIn(arguments[0], line)
        self.assertEqual(children, "")
        return line, variables

    def holders_of_secrets(self, places):
        return {place.partition("=")[0] for place in places
                if any(secret in place for secret in self.secrets)}

    def test_stand_in_no_process_list_while_a_call_waits(self):
        key = self.home / "key"
        key.write_text(self.environment.pop("ORXACCOUNT_APP_KEY"), encoding="ascii")
        proxy = self.home / "proxy"
        # What is typed is a password once, and a ticket once.
        for way in (("login", "--login", self.login, "--password-stdin"),
                    ("login-ticket", "--ticket-stdin")):
            with socket.create_server(("127.0.0.1", 0)) as silent:
                proxy.write_text(f"http://ada:{PROXY_PASSWORD}@127.0.0.1:{silent.getsockname()[1]}",
                                 encoding="ascii")
                line, variables = self.places_of_waiting(
                    silent, *way, "--app-key-file", str(key), "--proxy-file", str(proxy))
            self.assertEqual(self.holders_of_secrets(line + variables), set())

    def test_stand_in_the_environment_alone_where_that_has_given_them(self):
        """Of the application's key and the proxy's password, in their two variables."""
        with socket.create_server(("127.0.0.1", 0)) as silent:
            self.environment["ORXACCOUNT_PROXY"] = (
                f"http://ada:{PROXY_PASSWORD}@127.0.0.1:{silent.getsockname()[1]}")
            line, variables = self.places_of_waiting(
                silent, "login", "--login", self.login, "--password-stdin")
        self.assertEqual(self.holders_of_secrets(line), set())
        self.assertEqual(self.holders_of_secrets(variables),
                         {"ORXACCOUNT_APP_KEY", "ORXACCOUNT_PROXY"})


if __name__ == "__main__":
    sys.exit(main(__doc__))
