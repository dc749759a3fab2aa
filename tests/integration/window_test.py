"""The main window as a user and the window manager see it: title, size, place, limits, colour."""
import os
import subprocess
import sys
import time
import unittest

import harness

BRIX = os.environ.get("BRIX_BINARY", "")
SHOTS = os.environ.get("BRIX_SCREENSHOTS", "")
BACKGROUND = (0xE6, 0xE7, 0xDF)


class MainWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(BRIX):
            raise unittest.SkipTest("BRIX_BINARY not built")
        cls.x = harness.Xvfb(1920, 1080)
        cls.home = harness.Home()
        cls.proc = subprocess.Popen([BRIX], env=cls.x.env(**cls.home.env()),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        cls.wid = harness.find_window(cls.x, "BRIX")
        # Sampled at once: the first frames come before the start page has painted.
        cls.first_pixels = [harness.pixel(cls.x, cls.wid, px, py)
                            for px, py in ((2, 2), (640, 10), (1270, 820))]

    @classmethod
    def tearDownClass(cls):
        if SHOTS:
            harness.screenshot(cls.x, os.path.join(SHOTS, "main-window.png"))
        cls.proc.terminate()
        cls.proc.wait(timeout=10)
        cls.x.close()
        cls.home.close()

    def test_title_size_and_centre(self):
        g = harness.window_geometry(self.x, self.wid)
        self.assertEqual((g["width"], g["height"]), (1280, 832))
        self.assertEqual((g["x"], g["y"]), ((1920 - 1280) // 2, (1080 - 832) // 2))
        name = self.x.run("xprop", "-id", self.wid, "_NET_WM_NAME").stdout
        self.assertIn('"BRIX"', name)

    def test_minimum_size_hints_and_resizable(self):
        hints = self.x.run("xprop", "-id", self.wid, "WM_NORMAL_HINTS").stdout
        self.assertIn("program specified minimum size: 1024 by 720", hints)
        self.assertNotIn("maximum size", hints)

    def test_painted_in_the_background_colour_from_the_first_frame(self):
        for rgb in self.first_pixels:
            self.assertNotEqual(rgb, (255, 255, 255))
            for got, want in zip(rgb, BACKGROUND):
                self.assertLessEqual(abs(got - want), 24, f"{rgb} is not near #E6E7DF")


if __name__ == "__main__":
    unittest.main(verbosity=2)
