// A helper program a test runs beside the code under test (a drop target, a stand-in service).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace brix::test {

// Starts `args` (args[0] looked up in PATH) with the test's environment; stopped (SIGTERM)
// and reaped when dropped.
class HelperProcess {
public:
    explicit HelperProcess(std::vector<std::string> args);
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    ~HelperProcess();

    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

} // namespace brix::test
