#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The command line as its users and their scripts meet it.

usage: command_line_test.py --orxaccount PROGRAM --devserver PROGRAM --service PROGRAM

The last is the scripted Secret Service.
"""

import json
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent.parent / "torture"))
import session  # noqa: E402
import support
from support import PASSWORD, WAIT, CommandLine, Terminal, main


class OtherServers(CommandLine):
    """A service that is none of those which were built in."""

    def setUp(self):
        super().setUp()
        self.environment.pop("ORXACCOUNT_CONNECT")

    def test_are_reached_by_host_and_port_alone(self):
        host = f"localhost:{support.service.ready['port']}"
        self.environment["ORXACCOUNT_HOST"] = host
        self.sign_up()
        self.assertTrue(self.expect(0, "sso").stdout.startswith(f"https://{host}/"))
        self.expect(0, "picture", "-o", "picture")
        # Their China server is not that of somebody else.
        self.expect(0, "--china", "countries")

    def test_have_a_namespace_of_their_own(self):
        other = support.Service((), "--namespace", "urn:x-example:service")
        self.addCleanup(other.stop)
        self.environment["ORXACCOUNT_CA_FILE"] = other.ready["caFile"]
        self.environment["ORXACCOUNT_HOST"] = f"localhost:{other.ready['port']}"
        self.expect(1, "call", "w000000015", "--set", "login=a")
        self.expect(0, "--namespace", "urn:x-example:service", "call", "w000000015", "--set",
                    "login=a")
        self.expect(0, "call", "w000000015", "--set", "login=a",
                    ORXACCOUNT_NAMESPACE="urn:x-example:service")

    def test_are_shown_by_the_status(self):
        shown = self.expect(0, "--host", "one.example", "--stage-host", "two.example:8443",
                            "--stage", "status").stdout
        self.assertIn("https://two.example:8443/ws/lumcusinfo.asmx", shown)
        shown = self.expect(0, "--host", "one.example", "--stage", "status").stdout
        self.assertIn("https://one.example/ws/lumcusinfo.asmx", shown)

    def test_that_cannot_be_are_wrong_usage(self):
        self.environment["ORXACCOUNT_HOST"] = "one.example"
        for option, text in (("--host", "https://one.example"), ("--china-host", "a b"),
                             ("--stage-host", "a:99999"), ("--namespace", 'a"b')):
            self.assertIn(f"'{text}'", self.expect(2, option, text, "status").stderr)
        del self.environment["ORXACCOUNT_HOST"]
        self.assertIn("--host", self.expect(2, "--china-host", "one.example", "status").stderr)


class Usage(CommandLine):
    def test_no_command_and_unknown_commands_are_wrong_usage(self):
        self.expect(2)
        self.expect(2, "fly")
        self.expect(2, "--no-such-option", "whoami")

    def test_secrets_among_the_arguments_are_refused(self):
        for arguments in (["--password", "x"], ["--password=x"], ["--set", "passwd=x"],
                          ["--set", "PassWord=x"], ["--set-json", 'passwd="x"'],
                          ["--set", "ticket=x"], ["--ticket", "x"]):
            done = self.expect(2, "login", "--login", "a", *arguments)
            self.assertIn("process list (ps)", done.stderr)

    def test_options_that_are_none_are_named(self):
        for mapping in ("host", "host=1.2.3.4", "=1.2.3.4:5", "host=:5", "host=1.2.3.4:0",
                        "host=1.2.3.4:99999", "host=1.2.3.4:8x"):
            done = self.expect(2, "--connect", mapping, "status")
            self.assertIn(mapping, done.stderr)
        self.assertIn("KEY=VALUE", self.expect(2, "call", "w1", "--set", "novalue").stderr)
        self.assertIn("not JSON", self.expect(2, "call", "w1", "--set-json", "a={").stderr)

    def test_what_no_call_can_be_made_with_is_wrong_usage(self):
        for proxy in ("ftp://localhost", "http://", "http://ada:SECRET@", "localhost:99999", "a b:3128",
                      "http://ada:SECRET@localhost:port"):
            done = self.expect(2, "call", "w1", ORXACCOUNT_PROXY=proxy)
            self.assertIn("socks5h", done.stderr)
            self.assertNotIn("SECRET", done.stderr)
        done = self.expect(2, "--ca-file", "/no/where.pem", "call", "w1")
        self.assertIn("'/no/where.pem': No such file", done.stderr)

    def test_a_proxy_is_wrong_usage_just_where_the_library_takes_it_for_none(self):
        host = "127.0.0.1"
        logins = ("", "a@", "a:b@", ":@", "@", "a@b@", "a:b/c@", "a:b?c@", "a:b#@", "a%00@", "a:%0a@", "a:%zz@")
        others = ("", "h x", "h\\x", "h,", "h!", "h|", "h%20x", "127.0.0.%31", ":1", "::1", "[::1", "[::1]:1", "[x]",
                  "localhost/x", "localhost/x?y", "LOCALHOST/x")
        texts = [login + host for login in logins] + list(others) + [host + rest for rest in (
            ":", ":1", ":0", ":65535", ":65536", ":+1", ":x", "/", "//", "/x", "?", "#", "#x", "/x?y", ":1/")]
        for scheme in ("", "http://", "socks5h://", "ftp://"):
            for text in filter(None, (scheme + text for text in texts)):
                with self.subTest(text):
                    call = ("--max-time", "0.001", "call", "w1")
                    taken = self.run_tool(*call, https_proxy=text)
                    self.assertEqual(taken.returncode, 3)
                    told = self.run_tool(*call, ORXACCOUNT_PROXY=text)
                    self.assertEqual(told.returncode, 2 if "what names the proxy is no URL" in taken.stderr else 3)

    def test_proxies_of_every_kind_are_tried(self):
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            port = closed.getsockname()[1]
            for proxy in ("127.0.0.1:{}", "http://a@127.0.0.1:{}/", "SOCKS5H://127.0.0.1:{}", "socks4://[::1]:{}"):
                self.expect(3, "--proxy", proxy.format(port), "call", "w1")

    def test_a_sign_in_without_credentials_is_the_callers_mistake(self):
        del self.environment["ORXACCOUNT_APP_KEY"]
        self.expect(2, "login-openid", "--type", "t", "--uid", "u")

    def test_text_that_cannot_be_sent_is_the_callers_mistake(self):
        self.expect(2, "call", "w1", "--set", b"a=\xff")

    def test_errors_are_objects_where_json_is_asked_for(self):
        done = self.expect(2, "--json", "login", "--login", "a", "--password", "x")
        self.assertEqual(json.loads(done.stdout)["error"]["kind"], "usage")
        self.assertEqual(done.stderr, "")
        done = self.expect(4, "whoami", "--json")
        self.assertEqual(json.loads(done.stdout)["error"]["kind"], "not-signed-in")

    def test_errors_of_the_arguments_themselves_are_objects_too(self):
        for arguments in (["whoami", "--app-key", "x"], ["whoami", "--app-key-file", "/nowhere"],
                          ["login", "--login"], ["whoami", "--no-such-option"]):
            for both in (["--json", *arguments], [*arguments, "--json"]):
                with self.subTest(both):
                    done = self.expect(2, *both)
                    self.assertEqual(json.loads(done.stdout)["error"]["kind"], "usage")
                    self.assertEqual(done.stderr, "")

    @unittest.skipUnless(os.geteuid() == 0, "only root can become a user of its own")
    def test_a_system_without_threads_is_a_failure_like_others(self):
        def leave_no_thread():
            unused = 0x60000000 + os.getpid()
            os.setresuid(unused, unused, unused)
            resource.setrlimit(resource.RLIMIT_NPROC, (0, 0))

        self.home.chmod(0o777)
        self.environment["ORXACCOUNT_CA_FILE"] = str(self.readable_authority())
        # The leak sanitizer looks for leaks in a thread of its own.
        self.environment["ASAN_OPTIONS"] = "detect_leaks=0"
        try:
            done = subprocess.run([support.programs.orxaccount, "call", "w000000019"], text=True,
                                  capture_output=True, timeout=WAIT, cwd=self.home,
                                  env=self.environment, preexec_fn=leave_no_thread)
        except PermissionError:
            self.skipTest("others may not run the program")
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("has no thread", done.stderr)


@unittest.skipUnless(os.geteuid() == 0, "only root can make a program that runs as somebody else")
class SetUserID(CommandLine):
    """A program with other rights than whoever starts it takes no orders from the environment."""

    def setUp(self):
        super().setUp()
        self.home.chmod(0o777)
        if os.statvfs(self.home).f_flag & os.ST_NOSUID:
            self.skipTest("the folder for temporary files knows no set-user-ID programs")
        ca_file = self.readable_authority()
        self.keys = self.home / "keys"
        self.environment.update(ORXACCOUNT_CA_FILE=str(ca_file), SSLKEYLOGFILE=str(self.keys),
                                https_proxy="http://127.0.0.1:1")

    def run_as_nobody(self, *arguments):
        nobody = 65534
        program = self.home / "orxaccount"
        shutil.copy(support.programs.orxaccount, program)
        os.chown(program, nobody, nobody)
        program.chmod(0o4755)
        return subprocess.run([program, *arguments], text=True, capture_output=True, timeout=WAIT,
                              cwd=self.home, env=self.environment)

    def test_goes_through_no_proxy_of_the_environment_and_logs_no_keys(self):
        self.expect(3, "call", "w000000019")
        if self.run_as_nobody("--help").returncode != 0:
            self.skipTest("others may not read the library")
        done = self.run_as_nobody("call", "w000000019")
        self.assertNotEqual(done.returncode, 3, done.stdout + done.stderr)
        self.environment["no_proxy"] = "*"
        self.expect(done.returncode, "call", "w000000019")
        self.assertFalse(self.keys.exists())


class Answers(CommandLine):
    def test_a_refusal_gives_the_services_words_and_code(self):
        self.sign_up()
        done = self.expect(1, "--json", "login", "--login", self.login, "--password-stdin",
                           typed="wrong password\n")
        self.assertEqual(json.loads(done.stdout)["error"],
                         {"kind": "refused", "description": "password error",
                          "domain": "com.orva.account", "code": 4})

    def test_both_interfaces_tell_of_a_new_account_in_the_same_words(self):
        self.assertRegex(self.expect(0, "register", "--login", self.login, "--password-stdin",
                                     typed=PASSWORD + "\n").stdout, r"^registered as customer C\d+\n$")
        identity = ("register-openid-v2", "--type", "t", "--uid", self.login)
        self.assertRegex(self.expect(0, *identity).stdout, r"^registered as customer C\d+\n$")
        shown = json.loads(self.expect(0, *identity[:-1], self.login + "2", "--json").stdout)
        self.assertIs(shown["registered"], True)
        self.assertRegex(shown["cus_id"], r"^C\d+$")

    def test_a_failed_sign_in_leaves_the_user(self):
        self.sign_up()
        self.expect(1, "login", "--login", self.login, "--password-stdin", typed="wrong one\n")
        self.assertIn(self.login, self.expect(0, "whoami").stdout)

    def test_no_answer_is_a_code_of_its_own(self):
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            self.connect_to(closed)
            done = self.expect(3, "--json", "call", "w1")
        error = json.loads(done.stdout)["error"]
        self.assertEqual((error["domain"], error["code"]), ("NSURLErrorDomain", -1004))

    def test_the_password_line_may_end_as_on_other_systems(self):
        self.expect(0, "register", "--login", self.login, "--password-stdin",
                    typed=PASSWORD + "\r\n")
        self.expect(0, "login", "--login", self.login, "--password-stdin", typed=PASSWORD)

    def test_an_empty_password_is_not_sent(self):
        self.expect(2, "login", "--login", "a", "--password-stdin", typed="")
        self.expect(2, "login", "--login", "a", "--password-stdin", typed="\n")

    def test_lists_are_tables_with_straight_columns(self):
        lines = self.expect(0, "countries").stdout.splitlines()
        self.assertRegex(lines[1], r"^-+(  -+)+$")
        starts = [i for i, letter in enumerate(lines[1])
                  if letter == "-" and (i == 0 or lines[1][i - 1] == " ")]
        for line in lines[2:]:
            for start in starts[1:]:
                self.assertTrue(len(line) < start or line[start - 1] == " ", line)
        whole = json.loads(self.expect(0, "countries", "--json").stdout)["list"]
        self.assertEqual(len(whole), len(lines) - 2)

    def test_a_list_that_no_answer_came_for_is_no_refusal(self):
        for command in (["countries"], ["education"], ["professions"], ["list", "country"]):
            with self.subTest(command), socket.socket() as closed:
                closed.bind(("127.0.0.1", 0))
                self.connect_to(closed)
                done = self.expect(3, "--json", *command)
                error = json.loads(done.stdout)["error"]
                self.assertEqual((error["domain"], error["code"]), ("NSURLErrorDomain", -1004))

    def test_a_list_without_an_answer_says_that_the_application_may_be_unknown(self):
        done = self.expect(1, "countries", ORXACCOUNT_APP_KEY="another")
        self.assertIn("application's ID and key", done.stderr)

    def test_the_status_names_the_version(self):
        version = json.loads(self.expect(0, "--version", "--json").stdout)["orxaccount"]
        self.assertEqual(json.loads(self.expect(0, "status", "--json").stdout)["version"], version)

    def test_a_picture_is_named_after_the_customer(self):
        customer = json.loads(self.sign_up().stdout)["cus_id"]
        shown = json.loads(self.expect(0, "picture", "--json").stdout)
        place = Path(shown["file"])
        self.assertEqual(place.stem, f"picture-{customer}")
        self.assertEqual(place.stat().st_size, shown["bytes"])

    def test_a_picture_that_cannot_be_saved_is_a_storage_failure(self):
        self.sign_up()
        self.assertIn("cannot write", self.expect(5, "picture", "-o", "/dev/null/x").stderr)

    def test_a_sign_in_that_cannot_be_stored_says_so(self):
        done = self.expect(5, "login-openid", "--type", "t", "--uid", self.login,
                           XDG_CONFIG_HOME="/dev/null/config", XDG_DATA_HOME="/dev/null/data")
        self.assertIn("could not be stored", done.stderr)

    def test_standard_output_that_is_full_is_a_storage_failure(self):
        with open("/dev/full", "w", encoding="ascii") as full:
            self.expect(5, "status", stdout=full)

    def test_each_application_has_its_own_user(self):
        self.sign_up()
        self.expect(4, "--identifier", "com.example.elsewhere", "whoami")


class Prompt(Terminal):
    def test_the_password_is_asked_for_and_not_shown(self):
        self.sign_up()
        shown = self.sign_in()
        self.assertNotIn(PASSWORD, shown)
        self.assertIn(f"signed in as {self.login}", shown)

    def test_a_new_password_is_asked_for_twice(self):
        child, terminal = self.start("register", "--login", self.login)
        self.read_until(terminal, "Password: ")
        self.wait_for_echo(terminal, False)
        os.write(terminal, (PASSWORD + "\n").encode())
        self.read_until(terminal, "Password once more: ")
        self.wait_for_echo(terminal, False)
        os.write(terminal, b"something else\n")
        shown = self.read_until(terminal, None)
        self.assertEqual(self.exit_code(child), 2)
        self.assertIn("the two answers differ", shown)

    def test_an_interrupt_gives_the_terminal_back_and_ends(self):
        child, terminal = self.start("login", "--login", self.login)
        self.read_until(terminal, "Password: ")
        self.wait_for_echo(terminal, False)
        os.kill(child, signal.SIGINT)
        self.wait_for_echo(terminal, True)
        self.assertEqual(self.exit_code(child), -signal.SIGINT)

    def test_without_a_terminal_the_option_for_scripts_is_named(self):
        self.assertIn("--password-stdin", self.expect(2, "login", "--login", "a").stderr)


class Keyring(Terminal):
    """With a keyring that asks before it takes anything."""

    def setUp(self):
        super().setUp()
        self.sign_up()
        self.expect(0, "logout")
        self.keyring = session.Session(support.programs.service, self.home / "session")
        self.addCleanup(self.keyring.end)
        self.keyring.set_script("ask CreateItem\nprompt answer")
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = self.keyring.address

    def test_somebody_at_a_terminal_with_a_display_is_asked(self):
        self.environment["DISPLAY"] = ":0"
        self.sign_in()
        self.assertIn("Prompt", self.keyring.calls)
        self.assertEqual(len(self.keyring.items_text.splitlines()), 1)
        self.assertRegex(self.expect(0, "--version").stdout, "store: +secret-service")
        self.assertIs(json.loads(self.expect(0, "status", "--json").stdout)["storeEncrypted"], True)

    def test_without_a_display_or_a_terminal_the_file_takes_the_user(self):
        self.sign_in()
        self.expect(0, "login", "--login", self.login, "--password-stdin",
                    typed=PASSWORD + "\n", DISPLAY=":0")
        self.assertNotIn("Prompt", self.keyring.calls)
        status = json.loads(self.expect(0, "status", "--json").stdout)
        self.assertEqual((status["store"], status["storeEncrypted"]), ("file", False))


if __name__ == "__main__":
    sys.exit(main(__doc__))
