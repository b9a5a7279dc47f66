#!/usr/bin/env python3
"""The include checker on small trees: each wrong include named at its line, a sound tree passes."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


SOUND = {
    "platform/object/world.h": '#include "platform/routine/job.h"\n#include <vector>\n',
    "platform/routine/job.h": '#include "platform/log/log.h"\n',
    "platform/log/log.h": "",
    "core/pool/pool.h": '#include "platform/object/world.h"\n',
    "game/play/piece.cpp": '#include "piece.h"\n#include "core/pool/pool.h"\n',
    "game/play/piece.h": "",
    "editor/inspector.cpp": '#include "game/play/piece.h"\n',
    "app/edit.cpp": '#include "editor/inspector.h"\n',
    "editor/inspector.h": "",
    "tests/testkit/engine/headless.h": '#include "platform/log/log.h"\n',
    "tests/testkit/game/game_fixture.h": "",
    "tests/platform/world_test.cpp": '#include "testkit/engine/headless.h"\n',
    "tests/game/piece_test.cpp": '#include "testkit/game/game_fixture.h"\n#include "testkit/engine/headless.h"\n',
}


class CheckIncludes(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        self.assertEqual(run(SOUND), (0, []))

    def test_each_wrong_include_is_named(self):
        # Each row: a file added to the sound tree, and the line the checker must print.
        rows = [
            ("platform/log/log.cpp", '#include <string>\n#include "game/play/piece.h"\n',
             "platform/log/log.cpp:2: includes game/play/piece.h from game/, a layer above platform/"),
            ("core/pool/pool.cpp", '#include "../../app/main.h"\n',
             "core/pool/pool.cpp:1: includes app/main.h from app/, a layer above core/"),
            # The game never reaches the editor, nor the editor the program.
            ("game/play/drag.cpp", '#include "editor/inspector.h"\n',
             "game/play/drag.cpp:1: includes editor/inspector.h from editor/, a layer above game/"),
            ("editor/run.cpp", '#include "app/main.h"\n',
             "editor/run.cpp:1: includes app/main.h from app/, a layer above editor/"),
            ("tests/platform/piece_test.cpp", '#include "testkit/game/game_fixture.h"\n',
             "tests/platform/piece_test.cpp:1: includes tests/testkit/game/game_fixture.h, but may use the "
             "engine test kit"),
            ("platform/log/sink.h", '#include "platform/object/world.h"\n',
             "platform/log/sink.h:1: includes platform/object/world.h, a circle between platform/ folders "
             "(log -> object -> routine -> log)"),
        ]
        for path, text, expected in rows:
            with self.subTest(path=path):
                status, lines = run({**SOUND, path: text, "app/main.h": ""})
                self.assertEqual(status, 1)
                self.assertIn(expected, lines)

    def test_every_include_of_a_circle_is_reported(self):
        status, lines = run({**SOUND, "platform/log/sink.h": '#include "platform/object/world.h"\n'})
        self.assertEqual(status, 1)
        self.assertEqual(len(lines), 3, lines)  # log -> object, object -> routine, routine -> log


if __name__ == "__main__":
    unittest.main()
