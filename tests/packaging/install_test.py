#!/usr/bin/env python3
"""The program installed and packaged as a user gets it: `cmake --install` into a scratch
prefix, the installed program run from another folder, and the Debian package's contents.

    tests/packaging/install_test.py BUILD_DIR      (ctest runs it on the build it tests)
"""
import os
import subprocess
import sys
import tempfile
import unittest

BUILD = None


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **kwargs)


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

    def test_the_layout_has_the_program_its_assets_desktop_entry_icons_and_manual(self):
        for path in ["bin/snapfit", "share/snapfit/assets/scenes/main.json", "share/applications/snapfit.desktop",
                     "share/icons/hicolor/256x256/apps/snapfit.png", "share/man/man6/snapfit.6.gz"]:
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)), path)
        with open(os.path.join(self.prefix, "share/applications/snapfit.desktop")) as f:
            entry = f.read()
        self.assertIn("Exec=snapfit\n", entry)
        self.assertIn("Icon=snapfit\n", entry)

    def test_the_installed_program_wins_a_level_from_another_folder(self):
        elsewhere = os.path.join(self.scratch.name, "elsewhere")
        os.makedirs(elsewhere)
        # The build tree must play no part: the program finds the assets it was installed with.
        env = dict(os.environ, HOME=elsewhere, XDG_DATA_HOME=os.path.join(elsewhere, "data"))
        done = run(os.path.join(self.prefix, "bin", "snapfit"), "--headless", "--autoplay", "1",
                   "--trace", "trace.jsonl", cwd=elsewhere, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(elsewhere, "trace.jsonl")) as f:
            self.assertIn('"event":"win"', f.read())

    def test_without_its_assets_it_names_where_it_looked_and_the_option(self):
        lonely = os.path.join(self.scratch.name, "lonely", "bin")
        os.makedirs(lonely)
        program = os.path.join(lonely, "snapfit")
        os.link(os.path.join(self.prefix, "bin", "snapfit"), program)
        done = run(program, "--headless", "--frames", "1", cwd=self.scratch.name)
        self.assertEqual(done.returncode, 2)
        line = [l for l in done.stderr.splitlines() if l.startswith("snapfit:")]
        self.assertEqual(len(line), 1, done.stderr)
        self.assertIn(os.path.join(lonely, "assets"), line[0])
        self.assertIn(os.path.join(self.scratch.name, "lonely", "share", "snapfit", "assets"), line[0])
        self.assertIn("--assets DIR", line[0])

    def test_the_manual_page_is_the_help_text(self):
        help_text = run(os.path.join(self.prefix, "bin", "snapfit"), "--help").stdout
        page = run("gzip", "-dc", os.path.join(self.prefix, "share/man/man6/snapfit.6.gz")).stdout
        options = [line.split()[0] for line in help_text.splitlines() if line.startswith("  -")]
        self.assertGreater(len(options), 10)
        for option in options:
            self.assertIn(".TP\n\\fB" + option.replace("-", "\\-") + "\\fR", page, option)


class Package(unittest.TestCase):
    def test_the_debian_package_holds_the_installed_files_and_names_its_dependencies(self):
        with tempfile.TemporaryDirectory(prefix="snapfit-deb-") as out:
            done = run("cpack", "-G", "DEB", "-B", out, cwd=BUILD)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            debs = [f for f in os.listdir(out) if f.endswith(".deb")]
            self.assertEqual(len(debs), 1, os.listdir(out))
            deb = os.path.join(out, debs[0])
            files = {line.split()[-1] for line in run("dpkg-deb", "-c", deb).stdout.splitlines()}
            for path in ["./usr/bin/snapfit", "./usr/share/snapfit/assets/scenes/main.json",
                         "./usr/share/applications/snapfit.desktop", "./usr/share/man/man6/snapfit.6.gz",
                         "./usr/share/icons/hicolor/512x512/apps/snapfit.png"]:
                self.assertIn(path, files)
            self.assertFalse([f for f in files if "/build/" in f or f.endswith(".o")], "no build files")
            depends = run("dpkg-deb", "-f", deb, "Depends").stdout
            for package in ["libsdl2-2.0-0", "libgles2", "fonts-dejavu-core"]:
                self.assertIn(package, depends)
            self.assertEqual(run("dpkg-deb", "-f", deb, "Section").stdout.strip(), "games")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: tests/packaging/install_test.py BUILD_DIR")
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
