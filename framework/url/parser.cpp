// The basic URL parser: https://url.spec.whatwg.org/#concept-basic-url-parser
// It runs over code points (the input decoded from UTF-8 with replacement); what it stores in the
// record is ASCII, except the buffer it hands to the host parser, which is UTF-8.
#include "keel/url/url.h"

#include "percent_encode_detail.h"
#include "utf8.h"

#include <cstddef>

namespace keel::url {

using detail::is_ascii_alpha;
using detail::is_ascii_alphanumeric;
using detail::is_ascii_digit;

namespace {

// No decoded code point can have this value, so the states can test for the end like any other
// character.
constexpr char32_t eof = 0xFFFFFFFF;

bool is_c0_control_or_space(char32_t c) {
    return c <= 0x20;
}
bool is_tab_or_newline(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D;
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view s) {
    // Both "C:" and "C|" count here, while the normalized form below admits only the colon. path()
    // rewrites the bar when it stores the segment.
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
           (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::u32string_view s) {
    if (s.size() < 2 || !is_ascii_alpha(s[0]) || (s[1] != U':' && s[1] != U'|'))
        return false;
    // The letter must be a whole segment: "C:/x" and a bare "C:" qualify, "C:x" does not.
    return s.size() == 2 || s[2] == U'/' || s[2] == U'\\' || s[2] == U'?' || s[2] == U'#';
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Only a is lowered, so b has to be passed in lower case already.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (detail::ascii_lower(static_cast<unsigned char>(a[i])) !=
            static_cast<unsigned char>(b[i]))
            return false;
    return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view s) {
    // Escapes stay in the path buffer as written, so an encoded dot has to be recognised in its
    // "%2e" or "%2E" spelling.
    return s == "." || ascii_iequals(s, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view s) {
    return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") ||
           ascii_iequals(s, "%2e%2e");
}

std::u32string prepare_input(std::string_view raw, bool trim) {
    std::u32string decoded = detail::decode_utf8(raw);
    std::size_t begin = 0;
    std::size_t end = decoded.size();
    // Ends are trimmed only for a whole URL. When a single component is parsed, its leading and
    // trailing spaces are content, while tabs and newlines are dropped in both cases.
    if (trim) {
        while (begin < end && is_c0_control_or_space(decoded[begin]))
            ++begin;
        while (end > begin && is_c0_control_or_space(decoded[end - 1]))
            --end;
    }
    std::u32string input;
    input.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        if (!is_tab_or_newline(decoded[i]))
            input.push_back(decoded[i]);
    return input;
}

} // namespace

// The state machine's working set. Its steps follow the standard's text state by state; a
// "return" there is `return {}` here, a "return failure" is a failed Result.
class Parser {
public:
    // The input must have been through prepare_input already. The special flag starts from the
    // record passed in, which matters when parsing begins in the middle of an existing URL.
    Parser(std::u32string input, const Url* base, Url& url, std::optional<State> state_override)
        : input_(std::move(input)), base_(base), url_(url), override_(state_override),
          state_(state_override.value_or(State::scheme_start)), special_(url.is_special()) {}

    Result<void> run();

private:
    char32_t c() const {
        return pointer_ >= 0 && static_cast<std::size_t>(pointer_) < input_.size()
                   ? input_[pointer_]
                   : eof;
    }
    // The code points after the pointer.
    std::u32string_view remaining() const {
        // A pointer of -1 gives 0 here, so the whole input remains.
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::u32string_view(input_).substr(next)
                                    : std::u32string_view{};
    }
    bool remaining_starts_with(char32_t ch) const {
        auto r = remaining();
        return !r.empty() && r.front() == ch;
    }
    std::u32string_view from_pointer() const {
        return static_cast<std::size_t>(pointer_) < input_.size()
                   ? std::u32string_view(input_).substr(static_cast<std::size_t>(pointer_))
                   : std::u32string_view{};
    }
    // Asked at nearly every code point, so kept rather than looked up.
    bool special() const { return special_; }
    // Scheme changes inside the parser go through here; writing the scheme directly would leave
    // the cached flag behind and select the wrong rules for slashes, hosts and queries.
    void assign_scheme(std::string scheme) {
        url_.scheme_ = std::move(scheme);
        special_ = is_special_scheme(url_.scheme_);
    }
    void append_buffer(char32_t ch) {
        detail::append_utf8(buffer_, ch);
        // The pointer moves in code points while the buffer holds UTF-8 bytes, so "é" adds two
        // bytes but counts once. authority() needs this count to step back by the right distance.
        ++buffer_code_points_;
    }
    void clear_buffer() {
        buffer_.clear();
        buffer_code_points_ = 0;
    }
    // https://url.spec.whatwg.org/#shorten-a-urls-path
    void shorten_path() {
        auto& path = url_.path_;
        if (url_.scheme_ == "file" && path.size() == 1 &&
            is_normalized_windows_drive_letter(path[0]))
            return;
        if (!path.empty())
            path.pop_back();
    }
    // An opaque path followed by a query or fragment loses its trailing spaces, so that the URL
    // still parses back to the same record once those are removed or left out of a
    // serialization (whatwg/url#784). A whole-URL parse has trimmed the spaces at the end already.
    void end_opaque_path() {
        // The path must already hold its one string; both scheme() and basic_parse set it before
        // the opaque path state runs.
        auto& path = url_.path_.front();
        while (!path.empty() && path.back() == ' ')
            path.pop_back();
    }

    // Each returns nothing to go on with the next code point, or a value to stop with.
    using Step = std::optional<Result<void>>;
    Step scheme_start();
    Step scheme();
    Step no_scheme();
    Step special_relative_or_authority();
    Step path_or_authority();
    Step relative();
    Step relative_slash();
    Step special_authority_slashes();
    Step special_authority_ignore_slashes();
    Step authority();
    Step host();
    Step port();
    Step file();
    Step file_slash();
    Step file_host();
    Step path_start();
    Step path();
    Step opaque_path();
    Step query();
    Step fragment();

    std::u32string input_;
    // Null when there is no base. The relative states use it without a check, so they may be
    // entered only after scheme() or no_scheme() has found a base.
    const Url* base_;
    // The caller's record is filled in as parsing goes, so after a failure it may hold part of the
    // new value.
    Url& url_;
    std::optional<State> override_;
    State state_;
    std::string buffer_;
    std::size_t buffer_code_points_ = 0;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    bool special_;
    // Signed because it can step back to -1, from where the increment in run() leads to the first
    // code point.
    std::ptrdiff_t pointer_ = 0;
};

// Each turn gives one code point to the current state and then advances. A state that wants its
// successor to see the same code point moves the pointer back by one first. The end of input is
// handed out like a code point, so the last state can store what it has buffered.
Result<void> Parser::run() {
    for (;;) {
        Step step;
        switch (state_) {
        case State::scheme_start:
            step = scheme_start();
            break;
        case State::scheme:
            step = scheme();
            break;
        case State::no_scheme:
            step = no_scheme();
            break;
        case State::special_relative_or_authority:
            step = special_relative_or_authority();
            break;
        case State::path_or_authority:
            step = path_or_authority();
            break;
        case State::relative:
            step = relative();
            break;
        case State::relative_slash:
            step = relative_slash();
            break;
        case State::special_authority_slashes:
            step = special_authority_slashes();
            break;
        case State::special_authority_ignore_slashes:
            step = special_authority_ignore_slashes();
            break;
        case State::authority:
            step = authority();
            break;
        case State::host:
        case State::hostname:
            step = host();
            break;
        case State::port:
            step = port();
            break;
        case State::file:
            step = file();
            break;
        case State::file_slash:
            step = file_slash();
            break;
        case State::file_host:
            step = file_host();
            break;
        case State::path_start:
            step = path_start();
            break;
        case State::path:
            step = path();
            break;
        case State::opaque_path:
            step = opaque_path();
            break;
        case State::query:
            step = query();
            break;
        case State::fragment:
            step = fragment();
            break;
        }
        if (step)
            return std::move(*step);
        // A pointer of -1 points nowhere (not at the end): the next run starts at 0.
        if (pointer_ >= 0 && static_cast<std::size_t>(pointer_) >= input_.size())
            return {};
        ++pointer_;
    }
}

Parser::Step Parser::scheme_start() {
    if (is_ascii_alpha(c())) {
        append_buffer(detail::ascii_lower(c()));
        state_ = State::scheme;
    } else if (!override_) {
        state_ = State::no_scheme;
        --pointer_;
    } else {
        return fail("scheme must start with a letter");
    }
    return std::nullopt;
}

Parser::Step Parser::scheme() {
    const char32_t ch = c();
    if (is_ascii_alphanumeric(ch) || ch == U'+' || ch == U'-' || ch == U'.') {
        append_buffer(detail::ascii_lower(ch));
    } else if (ch == U':') {
        if (override_) {
            // A new scheme may not cross between special and non-special, since host and path were
            // parsed under the old rules. This refusal and the two below report success and leave
            // the URL as it was.
            if (special() != is_special_scheme(buffer_))
                return Result<void>{};
            // A file URL has no place for credentials or a port.
            if ((url_.includes_credentials() || url_.port_) && buffer_ == "file")
                return Result<void>{};
            if (url_.scheme_ == "file" && url_.host_ && url_.host_->kind == HostKind::empty)
                return Result<void>{};
        }
        assign_scheme(buffer_);
        if (override_) {
            // A port that was explicit under the old scheme can be the default of the new one:
            // "http" with port 443 loses the port when it becomes "https".
            if (url_.port_ && url_.port_ == default_port(url_.scheme_))
                url_.port_.reset();
            return Result<void>{};
        }
        clear_buffer();
        if (url_.scheme_ == "file") {
            state_ = State::file;
        } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
            // "http:b" against an "http" base is taken as relative to that base; only two slashes
            // after the colon start a new authority.
            state_ = State::special_relative_or_authority;
        } else if (special()) {
            state_ = State::special_authority_slashes;
        } else if (remaining_starts_with(U'/')) {
            state_ = State::path_or_authority;
            // Steps over the slash that was only peeked at, so the next state looks at what
            // follows it.
            ++pointer_;
        } else {
            // With no slash after the colon, as in "mailto:a", the rest is one string and not a
            // list of segments.
            url_.set_opaque_path("");
            state_ = State::opaque_path;
        }
    } else if (!override_) {
        // What looked like a scheme was not one. In "a/b" the "a" has been buffered when the slash
        // arrives, so the buffer is emptied and everything is read again as relative.
        clear_buffer();
        state_ = State::no_scheme;
        pointer_ = -1; // start over from the first code point
    } else {
        return fail("invalid code point in scheme");
    }
    return std::nullopt;
}

Parser::Step Parser::no_scheme() {
    // A base with an opaque path has no segments to resolve against, so it accepts nothing but a
    // fragment.
    if (!base_ || (base_->has_opaque_path() && c() != U'#'))
        return fail("relative URL without a base");
    if (base_->has_opaque_path() && c() == U'#') {
        assign_scheme(base_->scheme_);
        url_.path_ = base_->path_;
        url_.opaque_path_ = base_->opaque_path_;
        // The base's query is kept and only the fragment is replaced.
        url_.query_ = base_->query_;
        url_.fragment_ = std::string();
        state_ = State::fragment;
    } else if (base_->scheme_ != "file") {
        state_ = State::relative;
        --pointer_;
    } else {
        state_ = State::file;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::special_relative_or_authority() {
    if (c() == U'/' && remaining_starts_with(U'/')) {
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
    } else {
        state_ = State::relative;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::path_or_authority() {
    if (c() == U'/') {
        state_ = State::authority;
    } else {
        state_ = State::path;
        // The first slash is already behind the pointer, so for "x:/a" the path state begins at
        // "a" and the slash counts as the opening of that segment.
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::relative() {
    assign_scheme(base_->scheme_);
    const char32_t ch = c();
    if (ch == U'/') {
        state_ = State::relative_slash;
    } else if (special() && ch == U'\\') {
        state_ = State::relative_slash;
    } else {
        // Everything is taken from the base first and then cut back to suit the next code point.
        // An empty reference thus yields the base without its fragment, and "?q" keeps the path.
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
        url_.path_ = base_->path_;
        url_.opaque_path_ = base_->opaque_path_;
        url_.query_ = base_->query_;
        if (ch == U'?') {
            url_.query_ = std::string();
            state_ = State::query;
        } else if (ch == U'#') {
            url_.fragment_ = std::string();
            state_ = State::fragment;
        } else if (ch != eof) {
            url_.query_.reset();
            // The last segment gives way to the new one: "c" against "/a/b" becomes "/a/c".
            shorten_path();
            state_ = State::path;
            --pointer_;
        }
    }
    return std::nullopt;
}

Parser::Step Parser::relative_slash() {
    const char32_t ch = c();
    if (special() && (ch == U'/' || ch == U'\\')) {
        state_ = State::special_authority_ignore_slashes;
    } else if (ch == U'/') {
        state_ = State::authority;
    } else {
        // One slash keeps the base's authority but not its path, so "/x" starts again from the
        // root.
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
        state_ = State::path;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::special_authority_slashes() {
    if (c() == U'/' && remaining_starts_with(U'/')) {
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
    } else {
        state_ = State::special_authority_ignore_slashes;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::special_authority_ignore_slashes() {
    if (c() != U'/' && c() != U'\\') {
        state_ = State::authority;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::authority() {
    const char32_t ch = c();
    if (ch == U'@') {
        if (at_sign_seen_) {
            // A further "@" shows that the earlier one belonged to the credentials, so it is put
            // back in encoded form. "a@b@c" gives the user name "a%40b" and the host "c".
            buffer_.insert(0, "%40");
            buffer_code_points_ += 3;
        }
        at_sign_seen_ = true;
        for (std::size_t i = 0; i < buffer_.size();) {
            const char32_t cp = detail::next_code_point(buffer_, i);
            // Only the first colon separates the user name from the password. The flag outlives
            // this step, so a colon in text before a later "@" goes into the password too.
            if (cp == U':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            detail::append_percent_encoded(password_token_seen_ ? url_.password_ : url_.username_,
                                           cp, EncodeSet::userinfo);
        }
        clear_buffer();
    } else if (ch == eof || ch == U'/' || ch == U'?' || ch == U'#' || (special() && ch == U'\\')) {
        if (at_sign_seen_ && buffer_.empty())
            return fail("credentials without a host");
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_code_points_) + 1;
        clear_buffer();
        state_ = State::host;
    } else {
        append_buffer(ch);
    }
    return std::nullopt;
}

// The host state and the hostname state.
Parser::Step Parser::host() {
    const char32_t ch = c();
    // Setting the host of a file URL follows the file rules, which know no port and turn
    // "localhost" into an empty host.
    if (override_ && url_.scheme_ == "file") {
        --pointer_;
        state_ = State::file_host;
    } else if (ch == U':' && !inside_brackets_) {
        if (buffer_.empty())
            return fail("port without a host");
        if (override_ == State::hostname)
            return fail("a hostname cannot have a port");
        auto parsed = parse_host(buffer_, !special());
        if (!parsed)
            return fail(std::move(parsed).error());
        url_.host_ = std::move(*parsed);
        clear_buffer();
        state_ = State::port;
    } else if (ch == eof || ch == U'/' || ch == U'?' || ch == U'#' || (special() && ch == U'\\')) {
        // The delimiter is left for path_start(), which decides between path, query and fragment.
        --pointer_;
        if (special() && buffer_.empty())
            return fail("special URL without a host");
        // Credentials and a port need a host to belong to, so a setter cannot empty it while
        // either is present.
        if (override_ && buffer_.empty() && (url_.includes_credentials() || url_.port_))
            return fail("cannot remove the host of a URL with credentials or a port");
        auto parsed = parse_host(buffer_, !special());
        if (!parsed)
            return fail(std::move(parsed).error());
        url_.host_ = std::move(*parsed);
        clear_buffer();
        state_ = State::path_start;
        // A setter changes only the host, so whatever follows the delimiter is ignored.
        if (override_)
            return Result<void>{};
    } else {
        if (ch == U'[')
            inside_brackets_ = true;
        if (ch == U']')
            inside_brackets_ = false;
        append_buffer(ch);
    }
    return std::nullopt;
}

Parser::Step Parser::port() {
    const char32_t ch = c();
    if (is_ascii_digit(ch)) {
        append_buffer(ch);
    } else if (ch == eof || ch == U'/' || ch == U'?' || ch == U'#' || (special() && ch == U'\\') ||
               override_) {
        if (!buffer_.empty()) {
            std::uint32_t value = 0;
            for (char digit : buffer_) {
                value = value * 10 + static_cast<std::uint32_t>(digit - '0');
                // Testing after each digit stops a long run of digits before the 32-bit value can
                // wrap.
                if (value > 0xFFFF)
                    return fail("port out of range");
            }
            const auto port = static_cast<std::uint16_t>(value);
            if (port == default_port(url_.scheme_))
                url_.port_.reset();
            else
                url_.port_ = port;
            clear_buffer();
            // With an override the first character that is not a digit ends the number, so
            // "8080abc" sets 8080. If no digit came before it, the step fails below.
            if (override_)
                return Result<void>{};
        }
        if (override_)
            return fail("invalid port");
        state_ = State::path_start;
        --pointer_;
    } else {
        return fail("invalid port");
    }
    return std::nullopt;
}

Parser::Step Parser::file() {
    assign_scheme("file");
    // A file URL has a host value even when none is written; the branches below replace it where
    // the base or the input supplies one.
    url_.host_ = Host{};
    const char32_t ch = c();
    if (ch == U'/' || ch == U'\\') {
        state_ = State::file_slash;
    } else if (base_ && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.path_ = base_->path_;
        url_.opaque_path_ = base_->opaque_path_;
        url_.query_ = base_->query_;
        if (ch == U'?') {
            url_.query_ = std::string();
            state_ = State::query;
        } else if (ch == U'#') {
            url_.fragment_ = std::string();
            state_ = State::fragment;
        } else if (ch != eof) {
            url_.query_.reset();
            // A drive letter in the reference replaces the base path altogether: against
            // "/C:/a/b", "D:/x" gives "/D:/x" while "x" gives "/C:/a/x".
            if (!starts_with_windows_drive_letter(from_pointer()))
                shorten_path();
            else
                url_.path_.clear();
            state_ = State::path;
            --pointer_;
        }
    } else {
        state_ = State::path;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::file_slash() {
    const char32_t ch = c();
    if (ch == U'/' || ch == U'\\') {
        state_ = State::file_host;
    } else {
        if (base_ && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
                is_normalized_windows_drive_letter(base_->path_[0]))
                url_.path_.push_back(base_->path_[0]);
        }
        state_ = State::path;
        --pointer_;
    }
    return std::nullopt;
}

Parser::Step Parser::file_host() {
    const char32_t ch = c();
    if (ch == eof || ch == U'/' || ch == U'\\' || ch == U'?' || ch == U'#') {
        --pointer_;
        if (!override_ && is_windows_drive_letter(buffer_)) {
            state_ = State::path; // the buffer is kept: it becomes the first path segment
        } else if (buffer_.empty()) {
            url_.host_ = Host{};
            if (override_)
                return Result<void>{};
            state_ = State::path_start;
        } else {
            auto parsed = parse_host(buffer_, !special());
            if (!parsed)
                return fail(std::move(parsed).error());
            if (parsed->kind == HostKind::domain && parsed->name == "localhost")
                *parsed = Host{};
            url_.host_ = std::move(*parsed);
            if (override_)
                return Result<void>{};
            clear_buffer();
            state_ = State::path_start;
        }
    } else {
        append_buffer(ch);
    }
    return std::nullopt;
}

Parser::Step Parser::path_start() {
    const char32_t ch = c();
    if (special()) {
        state_ = State::path;
        if (ch != U'/' && ch != U'\\')
            --pointer_;
    } else if (!override_ && ch == U'?') {
        url_.query_ = std::string();
        state_ = State::query;
    } else if (!override_ && ch == U'#') {
        url_.fragment_ = std::string();
        state_ = State::fragment;
    } else if (ch != eof) {
        state_ = State::path;
        if (ch != U'/')
            --pointer_;
    } else if (override_ && !url_.host_) {
        // Without a host, a path set to nothing still receives one empty segment.
        url_.path_.emplace_back();
    }
    return std::nullopt;
}

Parser::Step Parser::path() {
    const char32_t ch = c();
    const bool slash = ch == U'/' || (special() && ch == U'\\');
    // In a setter "?" and "#" do not end the path; they fall to the last branch and are encoded as
    // part of the segment.
    if (ch == eof || slash || (!override_ && (ch == U'?' || ch == U'#'))) {
        if (is_double_dot_segment(buffer_)) {
            shorten_path();
            // A final ".." leaves a directory behind: "/a/b/.." drops "b" and adds an empty
            // segment, giving "/a/". With a slash after it, the next segment fills that place.
            if (!slash)
                url_.path_.emplace_back();
        } else if (is_single_dot_segment(buffer_) && !slash) {
            // A final "." likewise ends in a slash, so "/a/." becomes "/a/"; in the middle of a
            // path it adds nothing.
            url_.path_.emplace_back();
        } else if (!is_single_dot_segment(buffer_)) {
            // Only the first segment of a file path can be a drive, so "C|" becomes "C:" there and
            // stays as it is further down.
            if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_))
                buffer_[1] = ':';
            url_.path_.push_back(buffer_);
        }
        clear_buffer();
        if (ch == U'?') {
            url_.query_ = std::string();
            state_ = State::query;
        }
        if (ch == U'#') {
            url_.fragment_ = std::string();
            state_ = State::fragment;
        }
    } else {
        // Encoding happens on the way into the buffer, so the finished segment can be stored
        // unchanged.
        detail::append_percent_encoded(buffer_, ch, EncodeSet::path);
        ++buffer_code_points_;
    }
    return std::nullopt;
}

Parser::Step Parser::opaque_path() {
    const char32_t ch = c();
    if (ch == U'?') {
        // The spaces can be judged only now: until a "?" or "#" arrives they might be inside the
        // path.
        end_opaque_path();
        url_.query_ = std::string();
        state_ = State::query;
    } else if (ch == U'#') {
        end_opaque_path();
        url_.fragment_ = std::string();
        state_ = State::fragment;
    } else if (ch != eof) {
        detail::append_percent_encoded(url_.path_.front(), ch, EncodeSet::c0_control);
    }
    return std::nullopt;
}

Parser::Step Parser::query() {
    const char32_t ch = c();
    // When only the query is being set, "#" is data and gets encoded instead of starting a
    // fragment.
    if (ch != eof && (override_ || ch != U'#')) {
        // UTF-8 is the only output encoding, so each code point can be encoded as it comes.
        detail::append_percent_encoded(*url_.query_, ch,
                                       special() ? EncodeSet::special_query : EncodeSet::query);
    } else if (ch == U'#') {
        url_.fragment_ = std::string();
        state_ = State::fragment;
    }
    return std::nullopt;
}

Parser::Step Parser::fragment() {
    if (c() != eof)
        detail::append_percent_encoded(*url_.fragment_, c(), EncodeSet::fragment);
    return std::nullopt;
}

Result<void> basic_parse(std::string_view input, const Url* base, Url& url,
                         std::optional<State> state_override) {
    // The query and fragment states append to a value that the caller has set up; start one when
    // the caller has not.
    if (state_override == State::query && !url.query())
        url.set_query(std::string());
    if (state_override == State::fragment && !url.fragment())
        url.set_fragment(std::string());
    // The opaque path state appends to the front of the path, so a string has to be there first.
    if (state_override == State::opaque_path && !url.has_opaque_path())
        url.set_opaque_path("");
    // The prepared input moves into the parser, while base and url are only referred to and must
    // outlive the run.
    Parser parser(prepare_input(input, !state_override), base, url, state_override);
    return parser.run();
}

Result<Url> parse(std::string_view input, const Url& base) {
    Url url;
    // Parsing works on a local record, so a caller sees either a complete URL or an error.
    auto parsed = basic_parse(input, &base, url, std::nullopt);
    if (!parsed)
        return fail(std::move(parsed).error());
    return url;
}

Result<Url> parse(std::string_view input) {
    Url url;
    auto parsed = basic_parse(input, nullptr, url, std::nullopt);
    if (!parsed)
        return fail(std::move(parsed).error());
    return url;
}

Result<Url> parse(std::string_view input, std::string_view base) {
    // The base has none of its own to lean on, so a relative base is an error even if the input is
    // absolute.
    auto parsed_base = parse(base);
    if (!parsed_base)
        return fail("invalid base URL: " + parsed_base.error());
    return parse(input, *parsed_base);
}

} // namespace keel::url
