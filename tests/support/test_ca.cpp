/*
 * Runs the Python support script that writes the certificates, then hands back the paths where
 * they are expected.
 */
#include "test_ca.h"
#include "run_command.h"
#include "script_server.h"

namespace brix::test {

keel::Result<TestCertificate> make_test_certificate(const std::filesystem::path& dir,
                                                    const std::string& basename,
                                                    const std::vector<std::string>& names) {
    std::vector<std::string> argv{"python3", support_script("test_ca.py").string(), dir.string(),
                                  "--server-name", basename};
    // The names are already complete command-line options, so they are appended unchanged.
    argv.insert(argv.end(), names.begin(), names.end());
    auto made = run_command(argv);
    if (!made) {
        return keel::fail("test CA: " + made.error());
    }
    // The paths are derived from `dir` and `basename`, not read from the script's output, so the
    // file names here must match those the script uses.
    return TestCertificate{dir / "ca.pem", dir / (basename + ".pem"), dir / (basename + ".key")};
}

} // namespace brix::test
