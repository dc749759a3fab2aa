"""The main window leaves the start page for the remote application, which then runs, over TLS
that the binary checks as it does in production."""
import unittest

import sandbox

PAGES = {"/go": "remote_go.html"}


class RemoteApplication(unittest.TestCase):
    def test_the_main_window_opens_the_remote_application_and_its_page_runs(self):
        session = sandbox.Session(PAGES)
        self.addCleanup(session.close)
        maker = session.settings["MAKER_HOST"]
        session.start()
        _, report = session.web.report(lambda r: r.get("page") == "go", 60,
                                       "the remote application's report")
        self.assertEqual(report, {"page": "go", "href": f"https://{maker}/go", "api": "object"})
        self.assertEqual(session.web.requests("/go"), [(maker, "GET", "/go")])
        self.assertTrue(session.binary.running())

    def test_a_site_signed_by_an_unknown_authority_is_not_loaded(self):
        session = sandbox.Session(PAGES, trusted=False)
        self.addCleanup(session.close)
        session.start()
        session.web.events.wait(lambda l: l == "tls-failed", 60, "a refused TLS handshake")
        # The binary keeps its start page; the remote page never runs.
        self.assertEqual(session.web.requests("/"), [])
        self.assertTrue(session.binary.running())


if __name__ == "__main__":
    sandbox.enter()
    unittest.main(verbosity=2)
