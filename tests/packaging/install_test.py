#!/usr/bin/env python3
"""The program installed and packaged as a user gets it: `cmake --install` into a scratch
prefix, the installed program run from another folder, and the Debian package: its contents,
lintian's verdict, and the packaged program run from where the package puts it.

    tests/packaging/install_test.py [--hardened] BUILD_DIR      (ctest runs it on the build it tests)

--hardened: the build is meant to be hardened, so its packaged program is checked for it.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = None
HARDENED = False


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **kwargs)


def wins_a_level(program, scratch):
    """Runs PROGRAM headless from a fresh folder with a fresh home; the trace of the level won,
    or the failure as an assertion message."""
    elsewhere = tempfile.mkdtemp(prefix="elsewhere-", dir=scratch)
    # The build tree must play no part: the program finds the assets it was installed with.
    env = dict(os.environ, HOME=elsewhere, XDG_DATA_HOME=os.path.join(elsewhere, "data"))
    done = run(program, "--headless", "--autoplay", "1", "--trace", "trace.jsonl", cwd=elsewhere, env=env)
    if done.returncode != 0:
        return False, done.stderr
    with open(os.path.join(elsewhere, "trace.jsonl")) as f:
        return '"event":"win"' in f.read(), "no win in the trace"


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="snapfit-install-")
        cls.prefix = os.path.join(cls.scratch.name, "prefix")
        done = run("cmake", "--install", BUILD, "--prefix", cls.prefix)
        if done.returncode != 0:
            raise AssertionError(f"cmake --install failed: {done.stderr}")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_the_layout_has_the_program_its_assets_desktop_entry_icons_manual_and_docs(self):
        for path in ["bin/snapfit", "share/snapfit/assets/scenes/main.json", "share/applications/snapfit.desktop",
                     "share/icons/hicolor/256x256/apps/snapfit.png", "share/man/man6/snapfit.6.gz",
                     "share/doc/snapfit/copyright", "share/doc/snapfit/changelog.gz"]:
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)), path)
        # The package's games layout is its own: a user's prefix gets the program on its PATH.
        for path in ["games", "share/games"]:
            self.assertFalse(os.path.exists(os.path.join(self.prefix, path)), path)
        with open(os.path.join(self.prefix, "share/applications/snapfit.desktop")) as f:
            entry = f.read()
        self.assertIn("Exec=snapfit\n", entry)
        self.assertIn("Icon=snapfit\n", entry)

    def test_the_installed_program_wins_a_level_from_another_folder(self):
        won, why = wins_a_level(os.path.join(self.prefix, "bin", "snapfit"), self.scratch.name)
        self.assertTrue(won, why)

    def test_without_its_assets_it_names_where_it_looked_and_the_option(self):
        lonely = os.path.join(self.scratch.name, "lonely", "bin")
        os.makedirs(lonely)
        program = os.path.join(lonely, "snapfit")
        os.link(os.path.join(self.prefix, "bin", "snapfit"), program)
        done = run(program, "--headless", "--frames", "1", cwd=self.scratch.name)
        self.assertEqual(done.returncode, 2)
        line = [l for l in done.stderr.splitlines() if l.startswith("snapfit:")]
        self.assertEqual(len(line), 1, done.stderr)
        share = os.path.join(self.scratch.name, "lonely", "share")
        for folder in [os.path.join(lonely, "assets"), os.path.join(share, "snapfit", "assets"),
                       os.path.join(share, "games", "snapfit", "assets")]:
            self.assertIn(folder, line[0])
        self.assertIn("--assets DIR", line[0])

    def test_the_manual_page_is_the_help_text(self):
        help_text = run(os.path.join(self.prefix, "bin", "snapfit"), "--help").stdout
        page = run("gzip", "-dc", os.path.join(self.prefix, "share/man/man6/snapfit.6.gz")).stdout
        self.assertTrue(page.startswith(".TH SNAPFIT 6 "), page[:80])
        options = [line.split()[0] for line in help_text.splitlines() if line.startswith("  -")]
        self.assertGreater(len(options), 10)
        for option in options:
            self.assertIn(".TP\n\\fB" + option.replace("-", "\\-") + "\\fR", page, option)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="snapfit-deb-")
        out = os.path.join(cls.scratch.name, "out")
        done = run("cpack", "-G", "DEB", "-B", out, cwd=BUILD)
        if done.returncode != 0:
            raise AssertionError(f"cpack failed: {done.stdout + done.stderr}")
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError(f"cpack made {debs}, not one package")
        cls.deb = os.path.join(out, debs[0])
        # Unpacked as dpkg would lay it out, under a scratch root instead of /.
        cls.root = os.path.join(cls.scratch.name, "root")
        done = run("dpkg-deb", "-x", cls.deb, cls.root)
        if done.returncode != 0:
            raise AssertionError(f"dpkg-deb -x failed: {done.stderr}")
        cls.program = os.path.join(cls.root, "usr", "games", "snapfit")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_it_holds_the_game_in_debians_games_layout_and_names_its_dependencies(self):
        files = {line.split()[-1] for line in run("dpkg-deb", "-c", self.deb).stdout.splitlines()}
        for path in ["./usr/games/snapfit", "./usr/share/games/snapfit/assets/scenes/main.json",
                     "./usr/share/applications/snapfit.desktop", "./usr/share/man/man6/snapfit.6.gz",
                     "./usr/share/icons/hicolor/512x512/apps/snapfit.png", "./usr/share/doc/snapfit/copyright",
                     "./usr/share/doc/snapfit/changelog.gz"]:
            self.assertIn(path, files)
        self.assertFalse([f for f in files if f.startswith(("./usr/bin/", "./usr/share/snapfit/"))],
                         "the plain install's layout is not packaged too")
        self.assertFalse([f for f in files if "/build/" in f or f.endswith(".o")], "no build files")
        for package in ["libsdl2-2.0-0", "libgles2", "fonts-dejavu-core"]:
            self.assertIn(package, self.field("Depends"))
        self.assertEqual(self.field("Section"), "games")
        # The desktop entry's command is the packaged program, found on the PATH.
        with open(os.path.join(self.root, "usr/share/applications/snapfit.desktop")) as f:
            self.assertIn("Exec=snapfit\n", f.read())

    def test_its_changelog_is_for_the_packaged_version(self):
        with gzip.open(os.path.join(self.root, "usr/share/doc/snapfit/changelog.gz"), "rt") as f:
            top = f.readline()
        self.assertTrue(top.startswith(f"snapfit ({self.field('Version')}) "), top)

    def test_lintian_finds_nothing_wrong(self):
        if not shutil.which("lintian"):
            self.fail("lintian is not installed (scripts/deps.sh installs it)")
        # Informational tags are read too, for the hardening ones.
        done = run("lintian", "--pedantic", "--display-info", "--fail-on", "none", self.deb)
        self.assertEqual(done.returncode, 0, done.stderr)
        tags = [line for line in done.stdout.splitlines() if re.match(r"^[EWIP]: ", line)]
        self.assertFalse([t for t in tags if not t.startswith("I: ")], done.stdout)
        if HARDENED:
            self.assertFalse([t for t in tags if " hardening-" in t], done.stdout)

    def test_the_packaged_program_is_hardened(self):
        if not HARDENED:
            self.skipTest("the build is not hardened")
        dynamic = run("readelf", "--dynamic", "--wide", self.program).stdout
        self.assertRegex(dynamic, r"\(FLAGS(_1)?\)\s+.*\bNOW\b", "bound at start-up")
        self.assertIn("GNU_RELRO", run("readelf", "--program-headers", "--wide", self.program).stdout)
        symbols = run("readelf", "--dyn-syms", "--wide", self.program).stdout
        self.assertIn("__stack_chk_fail", symbols, "stack protectors")
        self.assertRegex(symbols, r"__(memcpy|memmove|memset|snprintf|fprintf|sprintf|strcpy)_chk", "fortified")
        self.assertNotIn(".symtab", run("readelf", "--section-headers", "--wide", self.program).stdout, "stripped")

    def test_the_packaged_program_wins_a_level_from_where_it_is_installed(self):
        won, why = wins_a_level(self.program, self.scratch.name)
        self.assertTrue(won, why)


if __name__ == "__main__":
    args = sys.argv[1:]
    if "--hardened" in args:
        HARDENED = True
        args.remove("--hardened")
    if len(args) != 1:
        sys.exit("usage: tests/packaging/install_test.py [--hardened] BUILD_DIR")
    BUILD = os.path.abspath(args[0])
    unittest.main(argv=sys.argv[:1], verbosity=2)
