"""A restart asked for by a maker page ends the run and starts the application anew, with the
website data of the first run kept."""
import unittest

import sandbox

PAGES = {"/go": "restart.html"}


class Restart(unittest.TestCase):
    def test_a_page_restarts_the_application_and_its_storage_survives(self):
        session = sandbox.Session(PAGES)
        self.addCleanup(session.close)
        session.start()
        session.web.report(lambda r: r == {"page": "restart", "restarted": False}, 60,
                           "the first run's report")
        session.web.report(lambda r: r == {"page": "restart", "restarted": True}, 60,
                           "the report of the run after the restart")
        self.assertEqual(len(session.web.requests("/go")), 2)
        self.assertFalse(session.web.events.matching(lambda l: '"refused"' in l))
        self.assertTrue(session.binary.running(), "the restarted application is not running")


if __name__ == "__main__":
    sandbox.enter()
    unittest.main(verbosity=2)
