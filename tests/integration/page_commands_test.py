"""Page calls through the real bridge from real pages: what each origin may call, what the
file-export commands answer, and what a cross-origin frame inside the maker page can reach.

The main window opens the maker page, which probes and waits; the test looks at the window, then
the page walks on to two development servers and back to the maker origin, probing each time."""
import os
import unittest

import harness
import sandbox

VERSION = os.environ.get("BRIX_VERSION", "")
PAGES = {"/go": "maker_probe.html", "/again": "probe.html", "/": "probe.html",
         "/probe.js": "probe.js", "/probe.css": "probe.css", "/frame.html": "frame.html"}


def refused(command):
    return [command, False, f"Command {command} not allowed by ACL"]


INVALID_URL = "invalid args `url` for command `drag_file_export`: "
MISSING_URL = INVALID_URL + "command drag_file_export missing required key url"

# What each page's calls answer, in the order the probe makes them.
MAKER = [
    ["file_export_supported", True, True],
    refused("File_Export_Supported"),
    ["plugin:app|version", True, VERSION],
    refused("plugin:process|exit"),
    refused("plugin:log|log"),
    ["drag_file_export", False, INVALID_URL],  # followed by the JSON reader's description
    ["drag_file_export", False, MISSING_URL],
]
DEVELOPMENT = [
    refused("file_export_supported"),
    refused("File_Export_Supported"),
    ["plugin:app|version", True, VERSION],
    refused("plugin:process|exit"),
    refused("plugin:log|log"),
    refused("drag_file_export"),
    refused("drag_file_export"),
]
ELSEWHERE = [refused(command) for command, _, _ in MAKER]
PAGE_COLOUR = (0xF6, 0xF6, 0xF2)  # the probe pages' background (probe.css)


class PageCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = sandbox.Session(PAGES)
        cls.maker = cls.session.settings["MAKER_HOST"]
        cls.storage = cls.session.settings["STORAGE_HOST"]
        try:
            cls.session.start()
            cls.reports = {}
            web = cls.session.web
            cls.reports["maker"] = web.report(lambda r: r.get("page") == f"https://{cls.maker}/go",
                                              60, "the maker page's report")
            cls.reports["frame"] = web.report(lambda r: r.get("page") == "frame", 60,
                                              "the frame's report")
            # The report comes before the first paint: wait until the window shows the page.
            x, wid = cls.session.x, cls.session.window
            sandbox.wait_until(
                lambda: harness.pixel(x, wid, 5, 5) == PAGE_COLOUR,
                60, "the maker page to be painted in the window")
            shot = cls.session.screenshot("maker-page-probe.png")
            if shot:
                print(f"screenshot: {shot}", flush=True)
            web.open_gate("leave-maker")
            for key, prefix in (("3000", "http://localhost:3000/"),
                                ("5173", "http://localhost:5173/"),
                                ("again", f"https://{cls.maker}/again")):
                cls.reports[key] = web.report(lambda r, p=prefix: r.get("page", "").startswith(p),
                                              60, f"the report of {prefix}")
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def results(self, key, origin):
        got_origin, report = self.reports[key]
        self.assertEqual(got_origin, origin)
        self.assertEqual(report["api"], "object", "the page API is missing")
        results = report["results"]
        self.assertEqual(len(results), len(MAKER))
        return results

    def check(self, results, expected):
        for got, want in zip(results, expected):
            if want[2] is INVALID_URL:
                self.assertEqual(got[:2], want[:2])
                self.assertTrue(got[2].startswith(INVALID_URL), got[2])
                self.assertGreater(len(got[2]), len(INVALID_URL), got[2])
            else:
                self.assertEqual(got, want)

    def test_the_maker_page_may_export_and_call_its_granted_commands_only(self):
        self.check(self.results("maker", f"https://{self.maker}"), MAKER)

    def test_a_maker_page_regains_file_export_after_leaving_the_origin(self):
        self.check(self.results("again", f"https://{self.maker}"), MAKER)

    def test_the_development_server_on_port_3000_gets_the_development_grants(self):
        self.check(self.results("3000", "http://localhost:3000"), DEVELOPMENT)

    def test_any_other_origin_gets_nothing(self):
        self.check(self.results("5173", "http://localhost:5173"), ELSEWHERE)

    def test_a_cross_origin_frame_has_no_page_api_and_its_own_calls_are_refused(self):
        origin, report = self.reports["frame"]
        self.assertEqual(origin, f"https://{self.storage}")
        self.assertEqual(report["api"], "undefined")
        self.assertEqual(report["parentApi"], "SecurityError")
        self.assertEqual(report["direct"],
                         {"status": 400, "value": refused("file_export_supported")[2]})

    def test_the_binary_kept_running(self):
        self.assertTrue(self.session.binary.running(), self.session.binary.output()[-2000:])


if __name__ == "__main__":
    if not VERSION:
        sandbox.skip("BRIX_VERSION is not set (run through CTest)")
    sandbox.enter()
    unittest.main(verbosity=2)
