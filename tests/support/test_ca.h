// A throw-away certificate authority and a server certificate it signed, made by openssl.
#pragma once

#include "keel/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace brix::test {

struct TestCertificate {
    std::filesystem::path ca_file;   // the authority, to trust
    std::filesystem::path cert_file; // the server's certificate
    std::filesystem::path key_file;  // and its key
};

// Makes (or reuses) the authority in `dir`, then a certificate `basename`.pem/.key for the
// subject names given as test_ca.py options ({"--name", "host", "--ip", "addr"}); with none,
// for localhost and 127.0.0.1.
keel::Result<TestCertificate> make_test_certificate(const std::filesystem::path& dir,
                                                    const std::string& basename = "server",
                                                    const std::vector<std::string>& names = {});

} // namespace brix::test
