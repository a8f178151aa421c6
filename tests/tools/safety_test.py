#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the command line keeps away from terminals, process lists and files.

usage: safety_test.py --orxaccount PROGRAM --devserver PROGRAM
"""

import base64
import fcntl
import json
import os
import resource
import signal
import socket
import stat
import subprocess
import sys
import threading
from pathlib import Path

import support
from support import PASSWORD, CommandLine, answer, main

# What steers a terminal: C0 but for tab and line feed, DEL, C1, the separators, the bidirectional
# controls.
STEERING = "".join(map(chr, [
    *range(0x00, 0x09), *range(0x0B, 0x20), *range(0x7F, 0xA0), 0x61C, 0x200E, 0x200F,
    *range(0x2028, 0x202F), *range(0x2066, 0x206A)]))
HOSTILE = f"a\n{STEERING}é中z"
# XML 1.0 has no place for most of C0, and a result block's description has no line terminators.
HOSTILE_XML = "".join(letter for letter in HOSTILE
                      if letter >= " " and letter not in "\x85\u2028\u2029")
MEGABYTES = 10_000_000


VALUES = {
    "text": HOSTILE,
    "list": [HOSTILE, [HOSTILE], {HOSTILE: HOSTILE}, 1],
    "table": [{HOSTILE: HOSTILE, "nested": {HOSTILE: [HOSTILE]}}, {"nested": HOSTILE}],
    "fields": {HOSTILE: HOSTILE, "nested": {HOSTILE: [HOSTILE, {HOSTILE: HOSTILE}]}},
    "long": {"value": "x" * MEGABYTES, "y" * 100_000: 1},
    "long-list": ["x" * MEGABYTES, {"nested": "é" * 100_000}],
    "long-table": [{"value": "x" * 100_000, "y" * 100_000: 1}],
    "wide-table": [{f"column-{row}-{i}": i for i in range(100)} for row in range(100)],
}


def plan():
    rules = [{"match": {"apiId": name},
              "do": {"body": answer(1, "", "JsonString", json.dumps([value])[1:-1])}}
             for name, value in VALUES.items()]
    rules.append({"match": {"apiId": "refusal"}, "do": {
        "body": answer(0, HOSTILE_XML, "String", "")}})
    rules.append({"match": {"apiId": "long-refusal"}, "do": {
        "body": answer(0, "x" * MEGABYTES, "String", "")}})
    rules.append({"match": {"apiId": "sso0000004"}, "do": {
        "body": answer(0, "", "String", HOSTILE_XML + "x" * MEGABYTES)}})
    return rules


class Terminal(CommandLine):
    """No text that comes from outside steers a terminal or floods it."""

    @classmethod
    def setUpClass(cls):
        cls.hostile = support.Service(plan())
        cls.addClassCleanup(cls.hostile.stop)

    def setUp(self):
        super().setUp()
        self.use(self.hostile)

    def expect_printable(self, done):
        shown = done.stdout + done.stderr
        self.assertEqual([hex(ord(letter)) for letter in shown if letter in STEERING], [])
        return done

    def test_values_of_the_service_are_shown_without_what_steers_a_terminal(self):
        for name in VALUES:
            with self.subTest(name):
                done = self.expect_printable(self.expect(0, "call", name))
                if not name.startswith(("long", "wide")):
                    self.assertIn("é中z", done.stdout)

    def test_json_holds_the_values_as_the_service_sent_them(self):
        for name, value in VALUES.items():
            with self.subTest(name):
                done = self.expect_printable(self.expect(0, "call", name, "--json"))
                # The strict reader refuses raw controls in a string.
                self.assertEqual(json.loads(done.stdout)["returnData"], value)

    def test_words_of_a_refusal_are_shown_without_what_steers_a_terminal(self):
        done = self.expect_printable(self.expect(1, "call", "refusal"))
        self.assertIn("é中z", done.stderr)
        self.assertEqual(done.stderr.count("\n"), 1)
        done = self.expect_printable(self.expect(1, "call", "refusal", "--json"))
        self.assertEqual(json.loads(done.stdout)["error"]["description"],
                         HOSTILE_XML)

    def test_lines_for_people_have_a_bound(self):
        for code, name in ((0, "long"), (0, "long-list"), (0, "long-table"), (0, "wide-table"),
                           (1, "long-refusal")):
            with self.subTest(name):
                done = self.expect(code, "call", name)
                longest = max(map(len, (done.stdout + done.stderr).splitlines()))
                self.assertLess(longest, 17_000)

    def test_a_log_line_of_the_library_comes_with_verbose_and_without_what_the_service_sent(self):
        for form, lines in ((["--verbose"], 1), ([], 0)):
            done = self.expect_printable(self.run_tool(
                "login-ticket", "--ticket-stdin", *form, typed="ticket\n"))
            logged = [line for line in done.stderr.splitlines() if "not XML" in line]
            self.assertEqual(len(logged), lines, done.stderr[:1000])
            self.assertNotIn("é中z", done.stderr)


class Secrets(CommandLine):
    """Passwords, tickets and keys come from files, standard input and the environment."""

    def file(self, content):
        place = self.home / "secret"
        place.write_text(content, encoding="utf-8")
        return str(place)

    def test_among_the_arguments_are_refused_under_any_name_and_at_any_depth(self):
        for arguments in (["--set", "sso_ticket=SECRET"], ["--set", "old_pass_word=SECRET"],
                          ["--set", "client-secret=SECRET"], ["--set", "PassPhrase=SECRET"],
                          ["--set", "api_key=SECRET"], ["--set", "credentials=SECRET"],
                          ["--set", "Pass=SECRET"], ["--set", "pin=SECRET"], ["--set", "O_T_P=SECRET"],
                          ["--set-json", 'users=[{"PIN":"SECRET"}]'],
                          ["--set-json", 'user={"passwd":"SECRET"}'],
                          ["--set-json", 'users=[{"a":[{"Ticket":"SECRET"}]}]'],
                          ["--app-key", "SECRET"], ["--app-key=SECRET"]):
            with self.subTest(arguments):
                done = self.expect(2, "call", "w000000015", *arguments)
                self.assertIn("process list (ps)", done.stderr)
                self.assertNotIn("SECRET", done.stderr)

    def test_in_json_that_is_none_are_not_repeated(self):
        for form in ([], ["--json"]):
            done = self.expect(2, "call", "w1", "--set-json", 'user={"passwd":"SECRET"', *form)
            self.assertIn("--set-json user is not JSON", done.stdout + done.stderr)
            self.assertNotIn("SECRET", done.stdout + done.stderr)

    def test_are_not_seen_in_names_that_only_begin_like_one(self):
        self.expect(0, "call", "w000000015", "--set", "login=nobody@example.com", "--set", "passport=x",
                    "--set", "pinboard=x")

    def test_in_a_file_become_parameters(self):
        self.sign_up()
        login = ("call", "w000000011", "--set", f"login={self.login}")
        self.expect(0, *login, "--set-file", "passwd=" + self.file(PASSWORD + "\n"))
        self.expect(0, *login, "--set-file", "passwd=/dev/stdin", typed=PASSWORD)
        self.expect(1, *login, "--set-file", "passwd=" + self.file("wrong password"))
        self.expect(0, *login, "--set-json-file", "passwd=" + self.file(json.dumps(PASSWORD)))
        self.assertIn("not JSON", self.expect(
            2, *login, "--set-json-file", "passwd=" + self.file("{")).stderr)

    def test_in_a_file_that_cannot_be_read_are_wrong_usage(self):
        for file, words in (("/nowhere/secret", "cannot read"), (str(self.home), "cannot read"),
                            ("/dev/null", "is empty"), ("/dev/zero", "larger than 4 MB")):
            with self.subTest(file):
                self.assertIn(words, self.expect(
                    2, "call", "w000000015", "--set-file", f"passwd={file}").stderr)

    def test_of_the_application_come_from_a_file_or_the_environment(self):
        check = ("call", "w000000015", "--set", "login=nobody@example.com")
        self.expect(0, *check)
        self.expect(0, *check, "--app-key-file", self.file("demo-key\n"), ORXACCOUNT_APP_KEY="no")
        self.expect(1, *check, ORXACCOUNT_APP_KEY="no")

    def test_a_parameter_nested_deeper_than_is_sent_is_wrong_usage(self):
        deep = "deep=" + "[" * 20_000 + "]" * 20_000
        self.expect(2, "call", "w000000015", "--set-json", deep)
        self.expect(2, "call", "w000000015", "--set-json", "deep=" + '{"a":' * 20_000)
        self.expect(0, "call", "w000000015", "--set", "login=nobody@example.com",
                    "--set-json", "deep=" + "[" * 500 + "]" * 500)

    def test_a_refusal_without_a_reason_names_the_usual_one(self):
        done = self.expect(1, "register", "--login", self.login, "--password-stdin",
                           typed="salt & pepper\n")
        self.assertIn("& or <", done.stderr)


class Tickets(CommandLine):
    """A ticket is printed for nobody who did not ask for it."""

    def commands(self):
        password = {"typed": PASSWORD}
        login = ["--set", f"login={self.login}", "--set-file", "passwd=/dev/stdin"]
        return [(["whoami"], {}), (["login", "--login", self.login, "--password-stdin"], password),
                (["call", "w000000011", *login], password)]

    def test_are_printed_with_the_option_alone(self):
        self.sign_up()
        ticket = self.ticket()
        for arguments, options in self.commands():
            for form in ([], ["--json"]):
                with self.subTest(arguments + form):
                    hidden = self.expect(0, *arguments, *form, **options)
                    self.assertNotIn("ticket", hidden.stdout + hidden.stderr)
                    self.assertNotIn(ticket, hidden.stdout + hidden.stderr)
                    shown = self.expect(0, *arguments, *form, "--show-ticket", **options)
                    self.assertIn("ticket", shown.stdout)
        whole = json.loads(self.expect(0, "whoami", "--json", "--show-ticket").stdout)
        self.assertIn(self.ticket(), whole["userInfo"].values())


class TicketsInTexts(CommandLine):
    """A text has no entries that could be left out."""

    def expect_hidden(self, *arguments):
        for form in ([], ["--json"], ["--verbose"]):
            with self.subTest(arguments + tuple(form)):
                options = {"typed": "old\n"}
                hidden = self.run_tool(*arguments, *form, **options)
                self.assertNotIn("CANARY", hidden.stdout + hidden.stderr)
                shown = self.run_tool(*arguments, *form, "--show-ticket", **options)
                yield hidden, shown

    def test_are_printed_with_the_option_alone(self):
        data = {"sso0000004": "CANARY", "names": "<session ssoTicket='CANARY'/>", "nested": '{"ticket":"CANARY"}'}
        service = support.Service([{"match": {"apiId": name}, "do": {
            "body": answer(0 if name == "sso0000004" else 1, "", "JsonString", json.dumps(text))}}
            for name, text in data.items()])
        self.addCleanup(service.stop)
        self.use(service)
        for arguments in (("user-data", "--ticket-stdin"), ("call", "names"), ("call", "nested")):
            for hidden, shown in self.expect_hidden(*arguments):
                self.assertIn("bytes of text", hidden.stdout)
                self.assertIn("CANARY", shown.stdout)
        for hidden, _ in self.expect_hidden("login-ticket", "--ticket-stdin"):
            self.assertEqual(hidden.returncode, 1)


class Proxy(CommandLine):
    """The password of a proxy is treated as other secrets are."""

    def setUp(self):
        super().setUp()
        proxy = socket.socket()
        self.addCleanup(proxy.close)
        proxy.bind(("127.0.0.1", 0))
        proxy.listen()
        proxy.settimeout(support.WAIT)
        self.proxy = proxy
        self.address = f"127.0.0.1:{proxy.getsockname()[1]}"
        # Else the name would be reached without asking it.
        del self.environment["ORXACCOUNT_CONNECT"]

    def heard(self, *arguments, **environment):
        """What the proxy is asked, which hangs up then."""
        heard = []

        def serve():
            connection, _ = self.proxy.accept()
            with connection:
                heard.append(connection.recv(4096).decode())

        thread = threading.Thread(target=serve)
        thread.start()
        self.expect(3, *arguments, "call", "w1", **environment)
        thread.join()
        return heard[0]

    def test_is_the_one_that_is_named(self):
        url = f"http://{self.address}"
        self.assertIn("CONNECT ", self.heard("--proxy", url, https_proxy="http://127.0.0.1:1"))
        self.assertIn("CONNECT ", self.heard(ORXACCOUNT_PROXY=url))

    def test_takes_its_password_from_a_file_or_the_environment(self):
        url = f"http://ada:SECRET@{self.address}"
        basic = "Proxy-Authorization: Basic " + base64.b64encode(b"ada:SECRET").decode()
        place = self.home / "proxy"
        place.write_text(url + "\n", encoding="ascii")
        self.assertIn(basic, self.heard("--proxy-file", str(place)))
        self.assertIn(basic, self.heard(ORXACCOUNT_PROXY=url))

    def test_takes_no_password_from_the_arguments(self):
        for url in ("http://ada:SECRET@proxy", "ada:SECRET@proxy:3128", "socks5h://a:SECRET/@b@proxy"):
            with self.subTest(url):
                done = self.expect(2, "--proxy", url, "call", "w1")
                self.assertIn("process list (ps)", done.stderr)
                self.assertNotIn("SECRET", done.stderr)

    def test_is_none_where_the_text_is_empty(self):
        self.use(support.service)
        self.expect(3, "countries", https_proxy="http://127.0.0.1:1")
        self.expect(0, "--proxy", "", "countries", https_proxy="http://127.0.0.1:1")


class PictureFiles(CommandLine):
    """A picture overwrites nothing unless told to, and follows no link."""

    def setUp(self):
        super().setUp()
        self.sign_up()
        self.place = self.home / "picture"

    def test_a_file_that_is_there_stays_unless_forced(self):
        self.place.write_text("mine", encoding="ascii")
        self.assertIn("--force", self.expect(5, "picture", "-o", str(self.place)).stderr)
        self.assertEqual(self.place.read_text(encoding="ascii"), "mine")
        size = json.loads(
            self.expect(0, "picture", "--json", "--force", "-o", str(self.place)).stdout)["bytes"]
        self.assertEqual(self.place.stat().st_size, size)

    def test_a_replaced_file_keeps_its_rights(self):
        self.place.write_text("mine", encoding="ascii")
        for rights in (0o600, 0o640, 0o666):
            self.place.chmod(rights)
            self.expect(0, "picture", "--force", "-o", str(self.place))
            self.assertEqual(stat.S_IMODE(self.place.stat().st_mode), rights)

    def test_a_signal_in_the_middle_of_writing_leaves_no_half_file(self):
        if b"__tsan_init" in Path(support.programs.orxaccount).read_bytes():
            self.skipTest("the thread sanitizer maps files that are larger than the test allows")

        def bound_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (10, 10))

        self.place.write_text("mine", encoding="ascii")
        before = sorted(self.home.rglob("*"))
        for more in (["-o", str(self.place)], ["-o", str(self.place.with_suffix(".new"))]):
            with self.subTest(more):
                self.expect(-signal.SIGXFSZ, "picture", "--force", *more, prepare=bound_files)
                self.assertEqual(sorted(self.home.rglob("*")), before)
        self.assertEqual(self.place.read_text(encoding="ascii"), "mine")

    def test_standard_output_takes_the_bytes_alone(self):
        self.expect(0, "picture", "-o", str(self.place))
        with open(self.home / "piped", "wb") as piped:
            done = self.expect(0, "picture", "-o", "-", stdout=piped)
        self.assertEqual(done.stderr, "")
        self.assertEqual((self.home / "piped").read_bytes(), self.place.read_bytes())
        self.assertIn("--json", self.expect(2, "picture", "--json", "-o", "-").stdout)
        with open("/dev/full", "w", encoding="ascii") as full:
            self.expect(5, "picture", "-o", "-", stdout=full)

    def test_a_link_is_never_followed(self):
        victim = self.home / "victim"
        victim.write_text("mine", encoding="ascii")
        for target in (victim, self.home / "not-there"):
            self.place.symlink_to(target)
            self.expect(5, "picture", "-o", str(self.place))
            self.assertTrue(self.place.is_symlink())
            self.expect(0, "picture", "--force", "-o", str(self.place))
            self.assertTrue(stat.S_ISREG(self.place.lstat().st_mode))
            self.place.unlink()
        self.assertEqual(victim.read_text(encoding="ascii"), "mine")
        self.assertFalse((self.home / "not-there").exists())

    def test_a_folder_that_is_gone_takes_none(self):
        script = 'mkdir gone && cd gone && rmdir ../gone && exec "$@"'
        done = subprocess.run(["sh", "-c", script, "sh", support.programs.orxaccount, "picture"],
                              text=True, capture_output=True, timeout=support.WAIT, cwd=self.home,
                              env=self.environment)
        self.assertEqual(done.returncode, 5, done.stderr)
        self.assertIn("cannot write picture-", done.stderr)

    def test_what_is_no_file_is_not_replaced(self):
        os.mkfifo(self.place)
        self.expect(5, "picture", "--force", "-o", str(self.place))
        self.assertTrue(self.place.is_fifo())
        self.assertEqual([file.name for file in self.home.iterdir() if ".new-" in file.name], [])


class SignOut(CommandLine):
    def hold_locks(self):
        held = []
        for place in Path(self.home, ".local").rglob("*lock*"):
            lock = place.open("r+b")
            fcntl.flock(lock, fcntl.LOCK_EX)
            held.append(lock)
        self.assertTrue(held)
        return held

    def test_that_leaves_the_stored_user_says_so_until_it_is_gone(self):
        self.sign_up()
        ticket = self.ticket().encode()
        held = self.hold_locks()
        self.assertIn("signed out", self.expect(5, "logout").stderr)
        done = self.expect(5, "logout")
        self.assertIn("may still be there", done.stderr)
        self.assertIn("locked by another process", done.stderr)
        for lock in held:
            lock.close()
        self.expect(4, "logout")
        for file in self.home.rglob("*"):
            self.assertFalse(file.is_file() and ticket in file.read_bytes(), file)


if __name__ == "__main__":
    sys.exit(main(__doc__))
