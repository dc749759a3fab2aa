// write_download against the loopback HTTPS test server (tests/support/https_server.py),
// trusting a test CA made for this run.

#include "file_export/download.h"

#include "private_mounts.h"
#include "script_server.h"
#include "temp_dir.h"
#include "test_ca.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace brix {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The messages are spelled out here instead of taken from the code under test, so a changed
// wording fails the tests. This one is expected whenever no response head arrives: a refused
// connection, a failed handshake, an unusable URL or a stall before the head.
constexpr const char* NO_RESPONSE = "The file download failed. Try dragging it again.";
// Expected for answers that carry no file, such as 302, 404 and 500.
constexpr const char* LINK_UNAVAILABLE =
    "The file link expired or is unavailable. Try dragging it again.";
// Expected both for an announced length over the limit and for a body that turns out too long.
constexpr const char* OVER_LIMIT = "This file is over the 5 GB export limit.";
// Expected when the destination is taken or cannot hold a new entry.
constexpr const char* CANNOT_CREATE = "Finder could not create the exported file.";
// Expected when reading the body or writing it fails after the file was created.
constexpr const char* CANNOT_FINISH = "The file download could not finish.";
// Expected when all writes succeeded but the final flush did not.
constexpr const char* CANNOT_SAVE = "The exported file could not be saved.";

// The limit the tests shorten MAX_EXPORT_BYTES to.
constexpr std::uint64_t SMALL_LIMIT = 100'000;

// The server's body: byte i is i % 251.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The period is no power of two, so a lost or repeated block shows: byte 4096 is 4096 %
        // 251 = 80, not 0 again.
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// A file that cannot be opened also reads as "", so an empty result does not prove that the file
// exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Makes success and failure comparable as one string, so a mismatch prints the actual message.
std::string outcome(const keel::Result<void>& result) {
    return result ? std::string("ok") : result.error();
}

// Records whether anything was created in a folder, to tell "refused before the file was
// created" from "created and removed again".
class CreationWatch {
public:
    // Has to exist before the download starts, since earlier creations are not reported. Only
    // entries made directly in `dir` count. IN_NONBLOCK lets the later read return at once when
    // nothing happened.
    explicit CreationWatch(const fs::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) {
            ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE);
        }
    }
    ~CreationWatch() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;

    bool usable() const { return fd_ >= 0; }
    // Reading removes the events from the queue, so the answer is kept in seen_ and later calls
    // still return true.
    bool saw_creation() {
        // The kernel writes inotify_event records here, which need their alignment. 4096 bytes
        // hold at least one event with the longest file name, so the read cannot fail for lack of
        // room.
        alignas(inotify_event) char buffer[4096];
        // Ends with an error once the queue is empty, because the descriptor does not block.
        while (::read(fd_, buffer, sizeof buffer) > 0) {
            seen_ = true;
        }
        return seen_;
    }

private:
    int fd_;
    bool seen_ = false;
};

// One CA and one server for the whole suite (each test normally runs in its own process).
class DownloadTest : public ::testing::Test {
protected:
    // A failed assertion only leaves this function, so server_ may stay empty; SetUp() checks that
    // before each test.
    static void SetUpTestSuite() {
        auto dir = test::TempDir::create();
        ASSERT_TRUE(dir) << dir.error();
        // The suite keeps the folder because the certificate and key files that the server is
        // started with lie in it.
        certs_dir_.emplace(std::move(*dir));
        auto cert = test::make_test_certificate(certs_dir_->path());
        ASSERT_TRUE(cert) << cert.error();
        cert_ = *cert;
        auto server = test::start_https_server(cert_->cert_file, cert_->key_file);
        ASSERT_TRUE(server) << server.error();
        server_.emplace(std::move(*server));
    }
    // Undoes the set-up in reverse, so the server is gone before the folder with its certificate
    // files is removed.
    static void TearDownTestSuite() {
        server_.reset();
        cert_.reset();
        certs_dir_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(server_) << "no test server";
        auto dir = test::TempDir::create();
        ASSERT_TRUE(dir) << dir.error();
        // A new folder for each test, so is_empty() and exists() speak only of that test's
        // download.
        dir_.emplace(std::move(*dir));
        server_->take_events(""); // forget what earlier tests left
    }

    static test::ScriptServer& server() { return *server_; }
    static std::string url(const std::string& query) {
        return test::loopback_url(server_->port(), "/respond?" + query);
    }
    // The shell's limits, trusting the test CA.
    static DownloadLimits production_limits() {
        // Differs from the defaults in the trusted CA alone, so tests using it exercise the real
        // size limit and time-outs.
        DownloadLimits limits;
        limits.ca_file = cert_->ca_file;
        return limits;
    }
    // Lowers the limit to 100000 bytes so that small bodies can reach and cross it. The time-out
    // can be shortened for tests that have to run into it.
    static DownloadLimits small_limits(std::chrono::milliseconds timeout = 30s) {
        DownloadLimits limits = production_limits();
        limits.max_bytes = SMALL_LIMIT;
        limits.timeout = timeout;
        return limits;
    }
    const fs::path& dir() const { return dir_->path(); }
    // Nothing exists under this name until a test or a download creates it.
    fs::path target() const { return dir() / "export.bin"; }

    // Shared by the suite and filled in this order: the server needs the certificate, which needs
    // the folder.
    static inline std::optional<test::TempDir> certs_dir_;
    static inline std::optional<test::TestCertificate> cert_;
    static inline std::optional<test::ScriptServer> server_;
    std::optional<test::TempDir> dir_;
};

// --- Responses that give a complete file -------------------------------------------------

struct CompleteCase {
    const char* name;
    std::string query;
    std::size_t size; // of the file written
    std::chrono::milliseconds timeout = 30s;
};

void PrintTo(const CompleteCase& c, std::ostream* out) {
    *out << c.name;
}

class DownloadCompletes : public DownloadTest,
                          public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(DownloadCompletes, WritesTheBodyByteForByte) {
    const CompleteCase& c = GetParam();
    EXPECT_EQ(outcome(write_download(url(c.query), target(), small_limits(c.timeout))), "ok");
    // Needed for the empty bodies: read_file() gives "" for a missing file too, so the comparison
    // below would pass without one.
    EXPECT_EQ(fs::status(target()).type(), fs::file_type::regular);
    // Compared outside EXPECT_EQ so that a failure does not print up to 100000 bytes of binary
    // data.
    EXPECT_TRUE(read_file(target()) == pattern(c.size)) << "file differs from the body";
}

// The bodies of exactly 100000 bytes pin the limit as inclusive, for an announced length, an
// unannounced one and chunks; the failing cases go one byte further. The empty bodies and the 204
// must still produce a file, of size 0.
INSTANTIATE_TEST_SUITE_P(
    Responses, DownloadCompletes,
    ::testing::Values(
        CompleteCase{"with_length", "body=54321", 54321},
        CompleteCase{"chunked", "body=54321&chunked=1&piece=5000", 54321},
        CompleteCase{"no_length_clean_close", "body=54321&length=none", 54321},
        CompleteCase{"announces_exactly_the_limit", "body=100000", SMALL_LIMIT},
        CompleteCase{"no_length_exactly_the_limit", "body=100000&length=none", SMALL_LIMIT},
        CompleteCase{"chunked_exactly_the_limit", "body=100000&chunked=1", SMALL_LIMIT},
        CompleteCase{"interim_head_first", "interim=103&body=1000", 1000},
        CompleteCase{"status_201", "status=201&body=1000", 1000},
        CompleteCase{"empty_200", "body=0", 0},
        CompleteCase{"empty_200_no_length", "body=0&length=none", 0},
        CompleteCase{"status_204", "status=204&length=none", 0},
        // Pauses of a sixth of the time-out, together twice as long as it: the limit is per
        // read, not on the whole transfer.
        CompleteCase{"slow_but_steady", "body=8000&stall_every=1000&stall=0.5", 8000, 3s}),
    [](const auto& named) { return std::string(named.param.name); });

// --- Responses that fail: message, and whether a file existed in between ----------------

struct FailureCase {
    const char* name;
    std::string query;
    // Expected in full, so a failure reported for the wrong reason also fails the test.
    const char* message;
    bool creates_file; // created and removed again, or never created
    std::chrono::milliseconds timeout = 30s;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class DownloadFails : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

// Checks the message, that nothing stays behind, and whether the file ever existed. The last point
// separates refusals made from the head alone from failures met while the body was being written.
TEST_P(DownloadFails, LeavesNoFile) {
    const FailureCase& c = GetParam();
    CreationWatch watch(dir());
    ASSERT_TRUE(watch.usable());
    EXPECT_EQ(outcome(write_download(url(c.query), target(), small_limits(c.timeout))), c.message);
    // symlink_status looks at the entry itself, so even a dangling link under this name would
    // count as left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target())));
    // Also catches a partial file left under some other name.
    EXPECT_TRUE(fs::is_empty(dir()));
    EXPECT_EQ(watch.saw_creation(), c.creates_file);
}

// The cases follow the order of the checks. The status comes first: a 404 that also announces
// 5368709121 bytes is reported as an unavailable link. The announced length comes next, and
// 99999999999999999999, too large for 64 bits, must count as over the limit and not wrap to a
// small number. Both refuse before a file exists. After that, a body that is too long, cut or
// stalled fails with the file already created, so it has to be removed again.
INSTANTIATE_TEST_SUITE_P(
    Responses, DownloadFails,
    ::testing::Values(
        FailureCase{"redirect_302", "status=302&header=Location:/respond%3Fbody=10",
                    LINK_UNAVAILABLE, false},
        FailureCase{"status_404", "status=404&body=9", LINK_UNAVAILABLE, false},
        FailureCase{"status_500", "status=500&body=9", LINK_UNAVAILABLE, false},
        FailureCase{"status_before_length", "status=404&length=5368709121", LINK_UNAVAILABLE,
                    false},
        FailureCase{"interim_then_404", "interim=103&status=404", LINK_UNAVAILABLE, false},
        FailureCase{"announced_one_past_limit", "length=100001", OVER_LIMIT, false},
        FailureCase{"announced_length_overflows", "length=99999999999999999999", OVER_LIMIT, false},
        FailureCase{"no_length_one_past_limit", "body=100001&length=none", OVER_LIMIT, true},
        FailureCase{"no_length_far_past_limit", "body=10000000&length=none", OVER_LIMIT, true},
        FailureCase{"chunked_past_limit", "body=100001&chunked=1", OVER_LIMIT, true},
        FailureCase{"cut_mid_body", "body=90000&cut_after=40000", CANNOT_FINISH, true},
        FailureCase{"cut_mid_body_unclean", "body=90000&cut_after=40000&end=unclean", CANNOT_FINISH,
                    true},
        FailureCase{"cut_mid_body_reset", "body=90000&cut_after=40000&end=reset", CANNOT_FINISH,
                    true},
        FailureCase{"chunked_cut", "body=90000&chunked=1&cut_after=40000", CANNOT_FINISH, true},
        // The TCP connection closes without TLS close_notify, so nothing tells the end of the
        // body from a cut.
        FailureCase{"no_length_unclean_end", "body=40000&length=none&end=unclean", CANNOT_FINISH,
                    true},
        FailureCase{"no_length_reset", "body=40000&length=none&end=reset", CANNOT_FINISH, true},
        FailureCase{"stall_before_head", "stall_head=120&body=10", NO_RESPONSE, false, 1s},
        FailureCase{"stall_between_pieces", "body=90000&stall_after=40000&stall=120", CANNOT_FINISH,
                    true, 1s},
        FailureCase{"stall_before_first_piece", "body=90000&stall_after=0&stall=120", CANNOT_FINISH,
                    true, 1s}),
    [](const auto& named) { return std::string(named.param.name); });

TEST_F(DownloadTest, RedirectIsNotFollowed) {
    // %3F keeps the question mark inside the header value. The redirect target would answer with a
    // body of 10 bytes, so following it would end in success and a second request.
    const std::string redirected = url("status=302&header=Location:/respond%3Fbody=10");
    EXPECT_EQ(outcome(write_download(redirected, target(), small_limits())), LINK_UNAVAILABLE);
    // The server announces each request before answering it.
    EXPECT_EQ(server().take_events("request ").size(), 1u);
}

// 5 GiB is 5 * 1024 * 1024 * 1024 = 5368709120 bytes, and the server announces one more. The
// refusal rests on the announced length, so no such body has to be sent.
TEST_F(DownloadTest, ProductionLimitRefusesOneByteOverFiveGibibytesBeforeCreating) {
    CreationWatch watch(dir());
    EXPECT_EQ(outcome(write_download(url("length=5368709121"), target(), production_limits())),
              OVER_LIMIT);
    EXPECT_FALSE(watch.saw_creation());
    EXPECT_FALSE(fs::exists(target()));
}

TEST_F(DownloadTest, ProductionLimitTakesExactlyFiveGibibytesAnnounced) {
    // The announced length passes, so the file is created; the cut body then fails the read.
    CreationWatch watch(dir());
    // Exactly 5368709120 is allowed. The server cuts the body after 100000 bytes, so the test
    // never transfers 5 GiB.
    EXPECT_EQ(outcome(write_download(url("length=5368709120&body=5368709120&cut_after=100000"),
                                     target(), production_limits())),
              CANNOT_FINISH);
    EXPECT_TRUE(watch.saw_creation());
    EXPECT_FALSE(fs::exists(target()));
}

// --- Connection and handshake failures ---------------------------------------------------

// A loopback TCP socket: listening but never accepting, or closed again (nothing listens).
class RawPort {
public:
    // The address is left zeroed, so the port is 0 and the kernel picks a free one at bind;
    // getsockname then reads back which. On the closing path std::exchange sets fd_ to -1, so the
    // destructor does not close the same number again.
    explicit RawPort(bool listen) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname both reads and writes this size, so it cannot be a constant.
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        if (listen) {
            ::listen(fd_, 8);
        } else {
            ::close(std::exchange(fd_, -1));
        }
    }
    ~RawPort() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;
    std::uint16_t port() const { return port_; }
    // Whether a connection waits to be accepted.
    bool has_pending_connection() const {
        // A listening socket polls as readable when a connection waits in its queue. The time-out
        // of 0 makes this a look, not a wait.
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    // -1 once the socket is closed.
    int fd_;
    std::uint16_t port_ = 0;
};

TEST_F(DownloadTest, ConnectionRefused) {
    // The port was free a moment ago and nobody listens on it now, so the connection is refused at
    // once.
    RawPort closed(false);
    EXPECT_EQ(
        outcome(write_download(test::loopback_url(closed.port(), "/x"), target(), small_limits())),
        NO_RESPONSE);
    EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(DownloadTest, HandshakeNeverAnsweredHitsTheConnectTimeOut) {
    // The kernel completes the TCP handshake; nobody answers the TLS one.
    RawPort silent(true);
    DownloadLimits limits = small_limits();
    // The general time-out stays at 30 s, so it is this shorter one that has to cover the TLS
    // handshake as well as the TCP connection.
    limits.connect_timeout = 1s;
    EXPECT_EQ(outcome(write_download(test::loopback_url(silent.port(), "/x"), target(), limits)),
              NO_RESPONSE);
    EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(DownloadTest, UntrustedCertificateFailsTheHandshake) {
    DownloadLimits limits = small_limits();
    limits.ca_file.reset(); // the system store, which does not know the test CA
    EXPECT_EQ(outcome(write_download(url("body=10"), target(), limits)), NO_RESPONSE);
    // The handshake fails before the request is sent, so the server never learns the URL.
    EXPECT_TRUE(server().take_events("request ").empty());
    EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(DownloadTest, CertificateForAnotherHostFailsTheHandshake) {
    // The certificate names other.invalid while the client connects to the loopback address. The
    // shared server keeps its own certificate, so this one needs a second server.
    auto other =
        test::make_test_certificate(certs_dir_->path(), "other", {"--name", "other.invalid"});
    ASSERT_TRUE(other) << other.error();
    auto wrong = test::start_https_server(other->cert_file, other->key_file);
    ASSERT_TRUE(wrong) << wrong.error();
    EXPECT_EQ(outcome(write_download(test::loopback_url(wrong->port(), "/respond?body=10"),
                                     target(), small_limits())),
              NO_RESPONSE);
    EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(DownloadTest, PlainHttpIsNotEvenConnected) {
    // Listening matters here: the kernel would complete any connection attempt and queue it, so an
    // empty queue shows that none was made.
    RawPort listener(true);
    const std::string plain = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";
    EXPECT_EQ(outcome(write_download(plain, target(), small_limits())), NO_RESPONSE);
    EXPECT_FALSE(listener.has_pending_connection());
}

TEST_F(DownloadTest, MalformedUrlFailsToSend) {
    // A scheme without a host leaves nothing to connect to.
    EXPECT_EQ(outcome(write_download("https://", target(), small_limits())), NO_RESPONSE);
}

// --- What is at the destination ----------------------------------------------------------

TEST_F(DownloadTest, ExistingFileIsLeftAsItWas) {
    write_file(target(), "mine");
    // The server would answer this request with a complete file, so only the destination can be
    // the cause of the failure.
    EXPECT_EQ(outcome(write_download(url("body=1000"), target(), small_limits())), CANNOT_CREATE);
    EXPECT_EQ(read_file(target()), "mine");
}

TEST_F(DownloadTest, ExistingFolderIsLeftAsItWas) {
    fs::create_directory(target());
    // A file inside shows that the folder was neither replaced nor emptied.
    write_file(target() / "inside", "kept");
    EXPECT_EQ(outcome(write_download(url("body=1000"), target(), small_limits())), CANNOT_CREATE);
    EXPECT_TRUE(fs::is_directory(target()));
    EXPECT_EQ(read_file(target() / "inside"), "kept");
}

TEST_F(DownloadTest, DanglingLinkIsNotFollowed) {
    // Never created. A download that opened its target through the link would make this file
    // appear.
    const fs::path pointee = dir() / "pointee";
    fs::create_symlink(pointee, target());
    EXPECT_EQ(outcome(write_download(url("body=1000"), target(), small_limits())), CANNOT_CREATE);
    EXPECT_TRUE(fs::is_symlink(target()));
    EXPECT_EQ(fs::read_symlink(target()), pointee);
    EXPECT_FALSE(fs::exists(fs::symlink_status(pointee)));
}

// The parent folder is not created on the way: "gone" must still be missing afterwards.
TEST_F(DownloadTest, MissingFolderCannotHoldTheFile) {
    EXPECT_EQ(
        outcome(write_download(url("body=1000"), dir() / "gone" / "export.bin", small_limits())),
        CANNOT_CREATE);
    EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(DownloadTest, FileReplacedDuringTheDownloadIsNotRemoved) {
    // The body halts at a gate once the file exists; another file takes its name; then the
    // connection is cut, and the failure must not delete what now has the name.
    std::optional<keel::Result<void>> result;
    // Written by the download thread and read here only after join(), so it needs no lock.
    std::thread download([&] {
        result = write_download(url("body=90000&gate=swap&gate_after=1000&end=reset&"
                                    "cut_after=1000"),
                                target(), small_limits());
    });
    const auto reached = server().wait_for("gate swap");
    // The head, and with it the file, may still be on its way to the client.
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         reached && !fs::exists(target()) && std::chrono::steady_clock::now() < deadline;) {
        // Polls for up to 60 s, as reaching the gate on the server does not yet mean that the
        // client has created its file.
        std::this_thread::sleep_for(10ms);
    }
    // If the gate or the file never came, the swap is left out but the test goes on, because the
    // thread still has to be released and joined.
    if (reached && fs::exists(target())) {
        const fs::path other = dir() / "other";
        // Written under another name and renamed over the target, which puts a different file
        // under the same name. Writing to the target directly would only change the file that the
        // download already holds open.
        write_file(other, "replacement");
        fs::rename(other, target());
    }
    // Sent in every case, and the assertions wait until after join(): leaving the test with the
    // thread still joinable would end the whole process.
    server().send("open swap");
    download.join();
    ASSERT_TRUE(reached) << reached.error();
    ASSERT_TRUE(result);
    EXPECT_EQ(outcome(*result), CANNOT_FINISH);
    // A clean-up that removes by name alone would have deleted the replacement.
    EXPECT_EQ(read_file(target()), "replacement");
}

// --- Full and failing file systems (need CAP_SYS_ADMIN; skipped without it) --------------

class DownloadFileSystemTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) {
            return;
        }
        // Done before any mount, so that the mounts these tests make stay out of the rest of the
        // system.
        if (auto entered = test::enter_private_mount_namespace(); !entered) {
            GTEST_SKIP() << "no private mounts here (" << entered.error() << ")";
        }
    }
    // A tmpfs on dir()/name; skips the test when it cannot be mounted.
    std::optional<test::Mounted> tmpfs(const std::string& name, const std::string& options) {
        fs::create_directory(dir() / name);
        auto mounted = test::mount_tmpfs(dir() / name, options);
        if (!mounted) {
            ADD_FAILURE() << mounted.error();
            return std::nullopt;
        }
        return std::move(*mounted);
    }
};

TEST_F(DownloadFileSystemTest, FullFileSystemFailsTheWrite) {
    auto small = tmpfs("small", "size=64k");
    ASSERT_TRUE(small);
    const fs::path place = dir() / "small" / "export.bin";
    DownloadLimits limits = small_limits();
    // The body of 1000000 bytes is over the small limit, which would stop the download first. With
    // the full limit, the 64 KiB file system is what gives out.
    limits.max_bytes = MAX_EXPORT_BYTES;
    EXPECT_EQ(outcome(write_download(url("body=1000000"), place, limits)), CANNOT_FINISH);
    EXPECT_TRUE(fs::is_empty(dir() / "small"));
}

TEST_F(DownloadFileSystemTest, NoRoomForTheEntry) {
    auto full = tmpfs("full", "size=64k,nr_inodes=1"); // the root folder takes the one inode
    ASSERT_TRUE(full);
    // With no inode left the file cannot even be created, so the failure differs from the one for
    // running out of space while writing.
    EXPECT_EQ(
        outcome(write_download(url("body=10"), dir() / "full" / "export.bin", small_limits())),
        CANNOT_CREATE);
}

TEST_F(DownloadFileSystemTest, FailedFlushRemovesTheFile) {
    // An ext2 image that claims 64 MiB, on a 4 MiB tmpfs: writes land in the page cache, and
    // the flush fails when write-back finds no room for the image's blocks.
    auto backing = tmpfs("backing", "size=4m");
    ASSERT_TRUE(backing);
    fs::create_directory(dir() / "disk");
    // 64 << 20 is 67108864 bytes. The body of 16000000 fits into that claimed size but not into
    // the 4194304 bytes behind it, so the shortage appears only when the data is written back.
    auto disk = test::mount_ext2_image(dir() / "backing" / "image", 64 << 20, dir() / "disk");
    if (!disk) {
        // Having private mounts does not guarantee loop devices or ext2, so their absence skips
        // the test instead of failing it.
        GTEST_SKIP() << "no loop-mounted ext2 here (" << disk.error() << ")";
    }
    DownloadLimits limits = small_limits();
    // The small limit would refuse 16000000 bytes long before the flush.
    limits.max_bytes = MAX_EXPORT_BYTES;
    EXPECT_EQ(outcome(write_download(url("body=16000000"), dir() / "disk" / "export.bin", limits)),
              CANNOT_SAVE);
    EXPECT_FALSE(fs::exists(dir() / "disk" / "export.bin"));
}

// --- Environment and concurrency ---------------------------------------------------------

// Sets an environment variable for one test and restores it.
class EnvOverride {
public:
    // Keeps the `name` pointer without copying the text, so it must outlive the object; string
    // literals do. The old value is copied, because setenv may invalidate what getenv returned. A
    // null `value` removes the variable.
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvOverride() {
        // A variable that was not set before is removed again instead of being left empty, since
        // the two can mean different things to a reader.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time.
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* name_;
    // Empty when the variable was not set before.
    std::optional<std::string> old_;
};

TEST_F(DownloadTest, WorksThroughAProxyFromTheEnvironment) {
    auto proxy = test::start_connect_proxy();
    ASSERT_TRUE(proxy) << proxy.error();
    const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy->port());
    EnvOverride https_proxy("https_proxy", proxy_url.c_str());
    // Either spelling could list the loopback address and so send the request past the proxy.
    EnvOverride no_proxy("no_proxy", nullptr);
    EnvOverride no_proxy_upper("NO_PROXY", nullptr);
    EXPECT_EQ(outcome(write_download(url("body=5000"), target(), small_limits())), "ok");
    EXPECT_TRUE(read_file(target()) == pattern(5000));
    // The server can also be reached directly, so a correct file alone would not show that the
    // proxy was used.
    EXPECT_EQ(proxy->take_events("connect ").size(), 1u) << "the proxy was not used";
}

TEST_F(DownloadTest, TwoDownloadsRunAtOnce) {
    // Both bodies halt at one gate, which opens only once both have reached it: a second
    // download that waited for the first would never get there.
    const std::string query = "body=90000&gate=pair&gate_after=30000";
    // Each thread fills only its own result, and both are read after the joins.
    std::optional<keel::Result<void>> first;
    std::optional<keel::Result<void>> second;
    std::thread a([&] { first = write_download(url(query), dir() / "a.bin", small_limits()); });
    std::thread b([&] { second = write_download(url(query), dir() / "b.bin", small_limits()); });
    const auto one = server().wait_for("gate pair");
    // If the first wait failed, its error is copied instead of waiting for a second time-out.
    const auto two = one ? server().wait_for("gate pair") : one;
    // Sent even after a failed wait, so that a download halted at the gate can finish and be
    // joined.
    server().send("open pair");
    a.join();
    b.join();
    ASSERT_TRUE(one) << one.error();
    ASSERT_TRUE(two) << two.error();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(outcome(*first), "ok");
    EXPECT_EQ(outcome(*second), "ok");
    // Both bodies are the same pattern, so full equality shows that each file received its own
    // complete copy.
    EXPECT_TRUE(read_file(dir() / "a.bin") == pattern(90000));
    EXPECT_TRUE(read_file(dir() / "b.bin") == pattern(90000));
}

TEST_F(DownloadTest, NewFileGetsMode0666LessTheUmask) {
    // The umask belongs to the whole process, so it is put back before the assertion, which may
    // leave the test. 0666 without the bits of 022 gives 0644.
    const mode_t old = ::umask(022);
    const auto result = write_download(url("body=10"), target(), small_limits());
    ::umask(old);
    ASSERT_EQ(outcome(result), "ok");
    EXPECT_EQ(fs::status(target()).permissions(), fs::perms(0644));
}

} // namespace
} // namespace brix
