// The URL record, the basic URL parser and the URL API of the WHATWG URL Standard.
// https://url.spec.whatwg.org/
#pragma once

#include <keel/result.h>
#include <keel/url/host.h>
#include <keel/url/origin.h>
#include <keel/url/percent_encoding.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel::url {

// https://url.spec.whatwg.org/#special-scheme
bool is_special_scheme(std::string_view scheme);
// https://url.spec.whatwg.org/#default-port; nullopt for schemes without one.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The states of the basic URL parser; callers pass one as a state override.
// https://url.spec.whatwg.org/#url-parsing
enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    hostname,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// https://url.spec.whatwg.org/#concept-url
// Field accessors are named after the record's fields; the URL API's attributes (href, protocol,
// host, ...) are the members further down. A default-constructed Url is the standard's "new URL
// record": every field empty or null, an empty path list.
class Url {
public:
    // Record fields.
    const std::string& scheme() const { return scheme_; }
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    const std::optional<Host>& host() const { return host_; }
    // Absent when none was given or when it equals the scheme's default port.
    std::optional<std::uint16_t> port() const { return port_; }
    bool has_opaque_path() const { return opaque_path_; }
    // Path segments; exactly one element (the opaque path) when has_opaque_path().
    const std::vector<std::string>& path() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // https://url.spec.whatwg.org/#is-special
    bool is_special() const { return is_special_scheme(scheme_); }
    // https://url.spec.whatwg.org/#include-credentials
    bool includes_credentials() const { return !username_.empty() || !password_.empty(); }
    // https://url.spec.whatwg.org/#cannot-have-a-username-password-port
    bool cannot_have_username_password_port() const;

    // https://url.spec.whatwg.org/#concept-url-serializer
    std::string serialize(bool exclude_fragment = false) const;
    // https://url.spec.whatwg.org/#url-path-serializer
    std::string serialize_path() const;
    // https://url.spec.whatwg.org/#concept-url-origin
    Origin origin() const;

    // Record setters, for callers that drive the basic URL parser with a state override.
    // They store the value as given: no encoding, no checks.
    void set_scheme(std::string scheme) { scheme_ = std::move(scheme); }
    void set_username_field(std::string username) { username_ = std::move(username); }
    void set_password_field(std::string password) { password_ = std::move(password); }
    void set_host_field(std::optional<Host> host) { host_ = std::move(host); }
    void set_port_field(std::optional<std::uint16_t> port) { port_ = port; }
    void set_path(std::vector<std::string> segments);
    void set_opaque_path(std::string path);
    void set_query(std::optional<std::string> query) { query_ = std::move(query); }
    void set_fragment(std::optional<std::string> fragment) { fragment_ = std::move(fragment); }

    // The URL API's getters. https://url.spec.whatwg.org/#api
    std::string href() const { return serialize(); }
    std::string protocol() const { return scheme_ + ":"; }
    std::string host_attr() const;
    std::string hostname() const;
    std::string port_attr() const;
    std::string pathname() const { return serialize_path(); }
    std::string search() const;
    std::string hash() const;
    // username() and password() above double as the API getters.

    // The URL API's setters. Like the standard's, they ignore input they cannot use, except
    // set_href, which fails (leaving the URL unchanged) when the input does not parse.
    Result<void> set_href(std::string_view value);
    void set_protocol(std::string_view value);
    void set_username(std::string_view value);
    void set_password(std::string_view value);
    void set_host(std::string_view value);
    void set_hostname(std::string_view value);
    void set_port(std::string_view value);
    void set_pathname(std::string_view value);
    void set_search(std::string_view value);
    void set_hash(std::string_view value);

    friend bool operator==(const Url&, const Url&) = default;

private:
    friend class Parser;

    std::string scheme_;
    std::string username_;
    std::string password_;
    std::optional<Host> host_;
    std::optional<std::uint16_t> port_;
    std::vector<std::string> path_;
    bool opaque_path_ = false;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// https://url.spec.whatwg.org/#set-the-username and #set-the-password: percent-encode with the
// userinfo set and store, without the API setters' checks.
void set_the_username(Url& url, std::string_view username);
void set_the_password(Url& url, std::string_view password);

// https://url.spec.whatwg.org/#concept-url-parser (no encoding override: queries are UTF-8).
// Input is UTF-8; invalid sequences read as U+FFFD. The error message names the first reason
// parsing stopped.
Result<Url> parse(std::string_view input);
Result<Url> parse(std::string_view input, const Url& base);
// Parses `base` first; fails when either fails.
Result<Url> parse(std::string_view input, std::string_view base);

// https://url.spec.whatwg.org/#concept-basic-url-parser with a url given: it modifies `url` in
// place, starting in `state_override` when one is given. Without a state override the input is
// trimmed of C0 controls and spaces first, as the standard says. A state-override run that the
// standard ends with "return" (no change wanted) is a success. With the query, fragment or
// opaque path state as override, a null query or fragment (or a list path) is first made an
// empty one, as the standard's callers do before they call the parser.
Result<void> basic_parse(std::string_view input, const Url* base, Url& url,
                         std::optional<State> state_override);

} // namespace keel::url
