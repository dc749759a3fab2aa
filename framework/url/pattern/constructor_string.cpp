// https://urlpattern.spec.whatwg.org/#constructor-string-parsing
#include "keel/url/pattern/canonicalize.h"
#include "keel/url/pattern/component.h"
#include "keel/url/pattern/tokenizer.h"
#include "keel/url/pattern/url_pattern.h"
#include "keel/url/percent_encoding.h"

namespace keel::url {
namespace {

using pattern::Token;
using pattern::TokenType;

// init and authority only look ahead: they are left by rewinding or with nothing stored, and the
// text they scanned is read again by a later state.
enum class State {
    init,
    protocol,
    authority,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
    done,
};

// https://urlpattern.spec.whatwg.org/#constructor-string-parser
class ConstructorStringParser {
public:
    // input is kept as a view and must outlive the parser. tokens must not be empty, because
    // safe_token falls back to the last one.
    ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
        : input_(input), tokens_(std::move(tokens)) {}

    PatternResult<PatternInit> run() {
        while (token_index_ < tokens_.size()) {
            // change_state and rewind set this to 0 because they place the index themselves, so it
            // has to be restored for each token.
            token_increment_ = 1;
            // This test comes before the group test, so a "{" that is still open does not hide the
            // end of the input.
            if (tokens_[token_index_].type == TokenType::end) {
                if (state_ == State::init) {
                    // No protocol terminator: a relative pattern, starting at the pathname,
                    // the search or the hash.
                    rewind();
                    // After the rewind these tests look at the first token. For "#top" the hash
                    // starts one token later, without the "#".
                    if (is_hash_prefix()) {
                        change_state(State::hash, 1);
                    } else if (is_search_prefix()) {
                        change_state(State::search, 1);
                    } else {
                        // Skipping nothing keeps the first character as part of the pathname.
                        change_state(State::pathname, 0);
                    }
                    token_index_ += token_increment_;
                    continue;
                }
                if (state_ == State::authority) {
                    // No "@": there is no username or password.
                    rewind_and_set_state(State::hostname);
                    token_index_ += token_increment_;
                    continue;
                }
                // Stores the component being read. No empty values are filled in for done, so
                // components after the last one written stay unset.
                change_state(State::done, 0);
                break;
            }
            if (is_group_open()) {
                // Component boundaries never fall inside "{...}".
                ++group_depth_;
                token_index_ += token_increment_;
                continue;
            }
            if (group_depth_ > 0) {
                if (is_group_close()) {
                    // The closing token itself goes on to step(), where it equals no delimiter and
                    // changes nothing.
                    --group_depth_;
                } else {
                    token_index_ += token_increment_;
                    continue;
                }
            }
            if (auto stepped = step(); !stepped) {
                return fail(std::move(stepped.error()));
            }
            token_index_ += token_increment_;
        }
        if (result_.hostname && !result_.port) {
            // A host without a port means the default port, not any port.
            result_.port = "";
        }
        // The result is moved out, so run() can be called once per parser.
        return std::move(result_);
    }

private:
    // Examines the current token for a delimiter that ends the current state. The only error it
    // can return comes from compiling the protocol.
    Result<void, PatternError> step() {
        switch (state_) {
        case State::init:
            // The ":" proves that there is a protocol. The protocol state then rescans from the
            // start to find where it ends.
            if (is_protocol_suffix()) {
                rewind_and_set_state(State::protocol);
            }
            break;
        case State::protocol:
            if (is_protocol_suffix()) {
                // This has to precede change_state, which moves component_start_ past the protocol
                // and uses the flag to choose a default pathname.
                if (auto computed = compute_protocol_matches_special_scheme(); !computed) {
                    return computed;
                }
                State next = State::pathname;
                std::size_t skip = 1;
                // With "//" after the ":" three tokens are skipped and an authority follows
                // whatever the scheme. Without the slashes only a special scheme gets an
                // authority; other schemes go straight to the pathname.
                if (next_is_authority_slashes()) {
                    next = State::authority;
                    skip = 3;
                } else if (protocol_matches_special_scheme_) {
                    next = State::authority;
                }
                change_state(next, skip);
            }
            break;
        case State::authority:
            // Whether the text before the next delimiter is a username or a hostname is known only
            // once an "@" or the end of the authority is seen, so both outcomes go back to its
            // first token.
            if (is_identity_terminator()) {
                rewind_and_set_state(State::username);
            } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
                rewind_and_set_state(State::hostname);
            }
            break;
        case State::username:
            if (is_password_prefix()) {
                change_state(State::password, 1);
            } else if (is_identity_terminator()) {
                change_state(State::hostname, 1);
            }
            break;
        case State::password:
            // Only "@" ends the password, so a ":" within it is kept as text.
            if (is_identity_terminator()) {
                change_state(State::hostname, 1);
            }
            break;
        case State::hostname:
            // Colons inside brackets belong to the address. In "[::1]:80" the depth is 1 for the
            // first two colons and back to 0 at the last one, which starts the port.
            if (is_ipv6_open()) {
                ++hostname_ipv6_bracket_depth_;
            } else if (is_ipv6_close()) {
                --hostname_ipv6_bracket_depth_;
            } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
                change_state(State::port, 1);
            } else if (is_pathname_start()) {
                // The "/" belongs to the pathname and is not skipped, unlike ":", "?" and "#",
                // which are dropped as separators.
                change_state(State::pathname, 0);
            } else if (is_search_prefix()) {
                change_state(State::search, 1);
            } else if (is_hash_prefix()) {
                change_state(State::hash, 1);
            }
            break;
        case State::port:
            if (is_pathname_start()) {
                change_state(State::pathname, 0);
            } else if (is_search_prefix()) {
                change_state(State::search, 1);
            } else if (is_hash_prefix()) {
                change_state(State::hash, 1);
            }
            break;
        case State::pathname:
            if (is_search_prefix()) {
                change_state(State::search, 1);
            } else if (is_hash_prefix()) {
                change_state(State::hash, 1);
            }
            break;
        case State::search:
            // A further "?" is ordinary search text; only "#" ends the search.
            if (is_hash_prefix()) {
                change_state(State::hash, 1);
            }
            break;
        case State::hash:
        case State::done:
            break;
        }
        return {};
    }

    std::optional<std::string>* field(State state) {
        switch (state) {
        case State::protocol:
            return &result_.protocol;
        case State::username:
            return &result_.username;
        case State::password:
            return &result_.password;
        case State::hostname:
            return &result_.hostname;
        case State::port:
            return &result_.port;
        case State::pathname:
            return &result_.pathname;
        case State::search:
            return &result_.search;
        case State::hash:
            return &result_.hash;
        // init, authority and done have no component, so change_state stores nothing when leaving
        // them.
        default:
            return nullptr;
        }
    }

    static bool one_of(State state, std::initializer_list<State> states) {
        for (const State s : states) {
            if (s == state) {
                return true;
            }
        }
        return false;
    }

    // https://urlpattern.spec.whatwg.org/#change-state
    void change_state(State new_state, std::size_t skip) {
        // The text is cut before the index moves, so it runs up to the current delimiter and
        // leaves that out.
        if (std::optional<std::string>* target = field(state_)) {
            *target = make_component_string();
        }
        if (state_ != State::init && new_state != State::done) {
            // Components skipped over are empty, not wildcards.
            if (one_of(state_,
                       {State::protocol, State::authority, State::username, State::password}) &&
                one_of(new_state, {State::port, State::pathname, State::search, State::hash}) &&
                !result_.hostname) {
                result_.hostname = "";
            }
            if (one_of(state_, {State::protocol, State::authority, State::username, State::password,
                                State::hostname, State::port}) &&
                one_of(new_state, {State::search, State::hash}) && !result_.pathname) {
                result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
            }
            if (one_of(state_, {State::protocol, State::authority, State::username, State::password,
                                State::hostname, State::port, State::pathname}) &&
                new_state == State::hash && !result_.search) {
                result_.search = "";
            }
        }
        state_ = new_state;
        token_index_ += skip;
        // Set after the skip, so the next component's text begins behind the delimiter.
        component_start_ = token_index_;
        token_increment_ = 0;
    }

    // Goes back to the first token of the current component. The zero increment makes the main
    // loop examine that token again instead of stepping over it.
    void rewind() {
        token_index_ = component_start_;
        token_increment_ = 0;
    }

    // Unlike change_state this stores no component and leaves component_start_ alone, so the new
    // state owns the same text from its beginning.
    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }

    const Token& safe_token(std::size_t index) const {
        // Lets next_is_authority_slashes look two tokens ahead near the end of the list without
        // reading past it.
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }

    bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const Token& token = safe_token(index);
        // The type test keeps out tokens that act as pattern syntax. Escaped characters do count,
        // so a backslash does not stop a delimiter from ending a component.
        return token.value == value &&
               (token.type == TokenType::character || token.type == TokenType::escaped_char ||
                token.type == TokenType::invalid_char);
    }

    bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool next_is_authority_slashes() const {
        return is_non_special_pattern_char(token_index_ + 1, "/") &&
               is_non_special_pattern_char(token_index_ + 2, "/");
    }
    bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
    bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
    bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
    bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
    bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }
    bool is_group_open() const { return tokens_[token_index_].type == TokenType::open; }
    bool is_group_close() const { return tokens_[token_index_].type == TokenType::close; }

    // https://urlpattern.spec.whatwg.org/#is-a-search-prefix
    // A "?" is a modifier after a group, and otherwise starts the search.
    bool is_search_prefix() const {
        if (is_non_special_pattern_char(token_index_, "?")) {
            return true;
        }
        if (tokens_[token_index_].value != "?") {
            return false;
        }
        // Returning here also keeps token_index_ - 1 from wrapping around, as the index is
        // unsigned.
        if (token_index_ == 0) {
            return true;
        }
        // In "/:id?" the "?" follows a name and stays in the pathname as its modifier, while in
        // "/a?b" it follows a character and starts the search. An escaped "?" has already been
        // accepted above, even behind a group.
        const TokenType previous = safe_token(token_index_ - 1).type;
        return previous != TokenType::name && previous != TokenType::regexp &&
               previous != TokenType::close && previous != TokenType::asterisk;
    }

    // https://urlpattern.spec.whatwg.org/#make-a-component-string
    std::string make_component_string() const {
        // The text is cut from the input by token positions, not joined from token values, so
        // braces, names and backslashes survive for the component's own parse.
        const std::size_t start = safe_token(component_start_).index;
        const std::size_t end = tokens_[token_index_].index;
        return std::string(input_.substr(start, end - start));
    }

    // https://urlpattern.spec.whatwg.org/#compute-protocol-matches-a-special-scheme-flag
    Result<void, PatternError> compute_protocol_matches_special_scheme() {
        // The protocol may itself be a pattern, so it is compiled and tried against the special
        // schemes instead of being compared as a string.
        auto protocol = pattern::compile_component(
            make_component_string(), pattern::canonicalize_protocol, pattern::default_options());
        if (!protocol) {
            return fail(std::move(protocol.error()));
        }
        protocol_matches_special_scheme_ =
            pattern::protocol_component_matches_special_scheme(*protocol);
        return {};
    }

    std::string_view input_;
    std::vector<Token> tokens_;
    PatternInit result_;
    // Index of the first token of the component being read; rewinding returns here.
    std::size_t component_start_ = 0;
    std::size_t token_index_ = 0;
    // How far the main loop advances after the current token: 1 normally, 0 after a state change
    // or rewind.
    std::size_t token_increment_ = 1;
    std::size_t group_depth_ = 0;
    int hostname_ipv6_bracket_depth_ = 0;
    bool protocol_matches_special_scheme_ = false;
    State state_ = State::init;
};

} // namespace

PatternResult<PatternInit> parse_constructor_string(std::string_view input) {
    // This string has to live until run() returns, since the parser holds a view of it. The
    // returned components own their text.
    const std::string text = utf8_lossy(input);
    auto tokens = pattern::tokenize(text, pattern::TokenizePolicy::lenient);
    if (!tokens) {
        return fail(std::move(tokens.error()));
    }
    return ConstructorStringParser(text, std::move(*tokens)).run();
}

} // namespace keel::url
