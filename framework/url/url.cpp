// The URL record's own algorithms and the URL API's getters and setters.
// https://url.spec.whatwg.org/#url-class
#include "keel/url/url.h"

#include <array>

namespace keel::url {
namespace {

// A scheme the URL Standard calls special; port is empty for file, which is special but has no
// default port.
struct SpecialScheme {
    std::string_view scheme;
    std::optional<std::uint16_t> port;
};

// https://url.spec.whatwg.org/#special-scheme
constexpr std::array<SpecialScheme, 6> special_schemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// The comparison is exact, so the scheme must already be in lower case. The pointer refers to the
// constant table, and is null for other schemes.
const SpecialScheme* find_special(std::string_view scheme) {
    for (const auto& s : special_schemes)
        if (s.scheme == scheme)
            return &s;
    return nullptr;
}

} // namespace

bool is_special_scheme(std::string_view scheme) {
    return find_special(scheme) != nullptr;
}

// Gives nullopt for file as well as for unknown schemes; a caller that must tell them apart also
// asks is_special_scheme.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    const auto* s = find_special(scheme);
    return s ? s->port : std::nullopt;
}

// The username, password and port setters ask this first and leave the URL unchanged when it is
// true.
bool Url::cannot_have_username_password_port() const {
    return !host_ || host_->kind == HostKind::empty || scheme_ == "file";
}

// path_ has two readings, chosen by opaque_path_: a list of segments, or a single element holding
// the whole text. The two setters change both fields together to keep them in step.
void Url::set_path(std::vector<std::string> segments) {
    path_ = std::move(segments);
    opaque_path_ = false;
}

void Url::set_opaque_path(std::string path) {
    path_.assign(1, std::move(path));
    opaque_path_ = true;
}

// Each segment brings its own slash: a and b give /a/b, a single empty segment gives /, and an
// empty list gives nothing.
std::string Url::serialize_path() const {
    if (opaque_path_)
        return path_.empty() ? std::string() : path_.front();
    std::string out;
    for (const auto& segment : path_) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

std::string Url::serialize(bool exclude_fragment) const {
    std::string out = scheme_ + ":";
    if (host_) {
        out += "//";
        // Credentials are written only along with a host, and the colon only if there is a
        // password.
        if (includes_credentials()) {
            out += username_;
            if (!password_.empty())
                out += ":" + password_;
            out.push_back('@');
        }
        out += serialize_host(*host_);
        if (port_)
            out += ":" + std::to_string(*port_);
    }
    // "/." keeps a path that starts with an empty segment from reading as a host.
    if (!host_ && !opaque_path_ && path_.size() > 1 && path_.front().empty())
        out += "/.";
    out += serialize_path();
    // Tests for presence, not content: an empty query still writes its ?, whereas search() returns
    // nothing for it. The fragment is treated likewise.
    if (query_)
        out += "?" + *query_;
    if (!exclude_fragment && fragment_)
        out += "#" + *fragment_;
    return out;
}

Origin Url::origin() const {
    // A blob URL takes its origin from the URL in its path. The inner scheme must be http, https
    // or file, so the call goes one level deep, and an inner file URL ends up opaque as well.
    if (scheme_ == "blob") {
        auto inner = parse(serialize_path());
        if (inner &&
            (inner->scheme_ == "http" || inner->scheme_ == "https" || inner->scheme_ == "file"))
            return inner->origin();
        return Origin::opaque();
    }
    if (is_special() && scheme_ != "file")
        return Origin::tuple(scheme_, host_.value_or(Host{}), port_);
    // file: left to the implementation by the standard; opaque is the safe answer.
    return Origin::opaque();
}

// The port appears only if one is stored; no default is filled in.
std::string Url::host_attr() const {
    if (!host_)
        return {};
    if (!port_)
        return serialize_host(*host_);
    return serialize_host(*host_) + ":" + std::to_string(*port_);
}

std::string Url::hostname() const {
    return host_ ? serialize_host(*host_) : std::string();
}

std::string Url::port_attr() const {
    return port_ ? std::to_string(*port_) : std::string();
}

// Absent and empty queries both give an empty string, so the two cannot be told apart here.
std::string Url::search() const {
    return query_ && !query_->empty() ? "?" + *query_ : std::string();
}

std::string Url::hash() const {
    return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string();
}

// Parses into a separate record and replaces this one only on success, so a bad value leaves the
// URL untouched, unlike the setters below.
Result<void> Url::set_href(std::string_view value) {
    auto parsed = parse(value);
    if (!parsed)
        return fail(std::move(parsed).error());
    *this = std::move(*parsed);
    return {};
}

// The setters ignore a failed parse, as the standard's do: whatever the parser changed before it
// failed stays changed.
void Url::set_protocol(std::string_view value) {
    (void)basic_parse(std::string(value) + ":", nullptr, *this, State::scheme_start);
}

void Url::set_username(std::string_view value) {
    if (!cannot_have_username_password_port())
        set_the_username(*this, value);
}

void Url::set_password(std::string_view value) {
    if (!cannot_have_username_password_port())
        set_the_password(*this, value);
}

// The State argument makes the parser start at that part and write into this record. A URL with an
// opaque path has no host to replace, so the call does nothing.
void Url::set_host(std::string_view value) {
    if (!opaque_path_)
        (void)basic_parse(value, nullptr, *this, State::host);
}

void Url::set_hostname(std::string_view value) {
    if (!opaque_path_)
        (void)basic_parse(value, nullptr, *this, State::hostname);
}

void Url::set_port(std::string_view value) {
    if (cannot_have_username_password_port())
        return;
    // An empty value removes the port instead of being parsed.
    if (value.empty())
        port_.reset();
    else
        (void)basic_parse(value, nullptr, *this, State::port);
}

void Url::set_pathname(std::string_view value) {
    if (opaque_path_)
        return;
    // The old segments must go first, as the parser adds new ones to the path it finds.
    path_.clear();
    (void)basic_parse(value, nullptr, *this, State::path_start);
}

void Url::set_search(std::string_view value) {
    // An empty value removes the query, while a lone ? leaves one that is present but empty.
    if (value.empty()) {
        query_.reset();
        return;
    }
    if (value.front() == '?')
        value.remove_prefix(1);
    // The query must exist and be empty before the parser writes to it, or the new text would
    // follow the old.
    query_ = std::string();
    (void)basic_parse(value, nullptr, *this, State::query);
}

void Url::set_hash(std::string_view value) {
    if (value.empty()) {
        fragment_.reset();
        return;
    }
    // Drops one leading # only, so ##a still has a # in the text that is parsed.
    if (value.front() == '#')
        value.remove_prefix(1);
    fragment_ = std::string();
    (void)basic_parse(value, nullptr, *this, State::fragment);
}

// Encodes with the userinfo set, so characters such as : and @ cannot be read as separators when
// the URL is serialized.
void set_the_username(Url& url, std::string_view username) {
    url.set_username_field(utf8_percent_encode(username, EncodeSet::userinfo));
}

void set_the_password(Url& url, std::string_view password) {
    url.set_password_field(utf8_percent_encode(password, EncodeSet::userinfo));
}

} // namespace keel::url
