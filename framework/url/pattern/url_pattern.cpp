/*
 * Turns a URL pattern, given as text or as separate components, into eight compiled components,
 * then matches URLs against them. Both create overloads end in the one taking a PatternInit, which
 * canonicalizes the init, fills the gaps with wildcards and compiles the components into a shared
 * CompiledPattern. exec and test first reduce their input to eight strings in the same component
 * order, through url_values, text_values or init_values, and then hand these to match_values or
 * test_values. An input that cannot be reduced counts as no match, while an error is kept for a
 * component whose matching itself fails.
 */
#include "keel/url/pattern/url_pattern.h"

#include "compiled_pattern.h"
#include "keel/url/pattern/canonicalize.h"
#include "keel/url/pattern/init.h"
#include "keel/url/url.h"

namespace keel::url {
namespace {

using pattern::CompiledPattern;
using pattern::Component;

using Members = std::array<std::optional<std::string> PatternInit::*, pattern::component_count>;
// The position of a member here must agree with the pattern index constants: create reads the init
// through members[step.index] and stores the compiled component under the same index.
constexpr Members members{&PatternInit::protocol, &PatternInit::username, &PatternInit::password,
                          &PatternInit::hostname, &PatternInit::port,     &PatternInit::pathname,
                          &PatternInit::search,   &PatternInit::hash};

using ComponentMatches = std::array<ComponentMatch MatchResult::*, pattern::component_count>;
// Same order as members and url_values, because match_values uses one index for the compiled
// component, the value and the result field.
constexpr ComponentMatches component_matches{
    &MatchResult::protocol, &MatchResult::username, &MatchResult::password, &MatchResult::hostname,
    &MatchResult::port,     &MatchResult::pathname, &MatchResult::search,   &MatchResult::hash};

// Copies the init with ill-formed UTF-8 replaced by U+FFFD. Absent members stay absent, which
// matters because create turns an absent member into a wildcard but keeps an empty one.
PatternInit as_scalar_values(const PatternInit& init) {
    PatternInit out;
    for (const auto member : members) {
        if (init.*member) {
            out.*member = utf8_lossy(*(init.*member));
        }
    }
    if (init.base_url) {
        out.base_url = utf8_lossy(*init.base_url);
    }
    return out;
}

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
bool hostname_pattern_is_ipv6(std::string_view input) {
    // Guards the read of input[1] below.
    if (input.size() < 2) {
        return false;
    }
    // True for a text that opens with a bracket, directly as in [::1], inside a group as in
    // {[::1]}, or escaped with a backslash. A bracket further in does not count.
    return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// The port is compared as text, so https with 443 is true and https with 0443 is false. A protocol
// that is itself a pattern, such as http{s}?, equals no special scheme and gives false, as does
// file, which has no default port.
bool is_default_port(std::string_view protocol, std::string_view port) {
    const std::optional<std::uint16_t> default_port_number = default_port(protocol);
    return is_special_scheme(protocol) && default_port_number &&
           port == std::to_string(*default_port_number);
}

using Values = std::array<std::string, pattern::component_count>;

// The component values a URL record gives.
Values url_values(const Url& url) {
    // The order must follow members. A missing host, port, query or fragment becomes an empty
    // string, so a pattern cannot tell a URL without a query from one whose query is empty.
    return {url.scheme(),
            url.username(),
            url.password(),
            url.host() ? serialize_host(*url.host()) : "",
            url.port() ? std::to_string(*url.port()) : "",
            url.serialize_path(),
            url.query().value_or(""),
            url.fragment().value_or("")};
}

// The values of a URL text; nullopt when it (or its base) does not parse.
std::optional<Values> text_values(std::string_view input,
                                  std::optional<std::string_view> base_url) {
    std::optional<Url> base;
    // The base is parsed first, so a bad base gives nullopt even when the input is an absolute URL
    // that would parse without it.
    if (base_url) {
        auto parsed_base = parse(*base_url);
        if (!parsed_base) {
            return std::nullopt;
        }
        base = std::move(*parsed_base);
    }
    auto url = base ? parse(input, *base) : parse(input);
    if (!url) {
        return std::nullopt;
    }
    return url_values(*url);
}

// The values of an init, canonicalized; nullopt when one cannot be.
std::optional<Values> init_values(const PatternInit& input) {
    // Each component starts out set but empty, so that the dereference in the loop below finds a
    // value for components the input leaves out. That loop relies on process_init leaving them
    // set.
    PatternInit empty;
    for (const auto member : members) {
        empty.*member = "";
    }
    auto applied = pattern::process_init(as_scalar_values(input), pattern::InitType::url, empty);
    // The error is dropped on purpose: to the callers an init that cannot be canonicalized is a
    // non-match, not a failure.
    if (!applied) {
        return std::nullopt;
    }
    Values values;
    for (std::size_t i = 0; i < pattern::component_count; ++i) {
        values[i] = std::move(*(*applied.*members[i]));
    }
    return values;
}

// The result has two layers: the outer one carries an error from exec_component, the inner
// optional is empty when the input does not match. The inputs are only passed through into the
// result and play no part in matching.
PatternResult<std::optional<MatchResult>>
match_values(const CompiledPattern& compiled, const std::optional<Values>& values,
             std::vector<std::variant<std::string, PatternInit>> inputs) {
    if (!values) {
        return std::optional<MatchResult>();
    }
    MatchResult result;
    result.inputs = std::move(inputs);
    for (std::size_t i = 0; i < pattern::component_count; ++i) {
        const Component& component = compiled.components[i];
        auto exec = pattern::exec_component(component, (*values)[i]);
        if (!exec) {
            return fail(std::move(exec.error()));
        }
        // One component that does not match rejects the whole input, and the groups gathered so
        // far are discarded with the local result.
        if (!*exec) {
            return std::optional<MatchResult>();
        }
        ComponentMatch& match = result.*component_matches[i];
        match.input = (*values)[i];
        // Group names and captured values are parallel lists, so exec_component must yield at
        // least as many values as the component has names.
        for (std::size_t g = 0; g < component.group_names.size(); ++g) {
            match.groups[component.group_names[g]] = std::move((**exec)[g]);
        }
    }
    return std::optional<MatchResult>(std::move(result));
}

// Like match_values, but stops at the first component that does not match and keeps no groups.
PatternResult<bool> test_values(const CompiledPattern& compiled,
                                const std::optional<Values>& values) {
    if (!values) {
        return false;
    }
    for (std::size_t i = 0; i < pattern::component_count; ++i) {
        auto tested = pattern::test_component(compiled.components[i], (*values)[i]);
        // Hands back an error and a plain false alike, since both end the loop.
        if (!tested || !*tested) {
            return tested;
        }
    }
    return true;
}

} // namespace

// The order of the steps matters: process the init, fill in wildcards, drop a default port,
// compile the first five components, and only then the pathname, whose treatment depends on the
// compiled protocol. The first error ends the work and no pattern is returned.
PatternResult<UrlPattern> UrlPattern::create(const PatternInit& raw_init, PatternOptions options) {
    auto processed = pattern::process_init(as_scalar_values(raw_init), pattern::InitType::pattern);
    if (!processed) {
        return fail(std::move(processed.error()));
    }
    PatternInit& init = *processed;
    for (const auto member : members) {
        // Only absent members become wildcards; an empty string stays and is compiled as it is.
        // From here on the members can be dereferenced without a check.
        if (!(init.*member)) {
            init.*member = "*";
        }
    }
    // Needs protocol and port filled in by the loop above. A pattern for https with port 443 gets
    // an empty port, which is what url_values yields for a URL that has no port.
    if (is_default_port(*init.protocol, *init.port)) {
        init.port = "";
    }

    // One component to compile: index selects both the source member in the init and the slot for
    // the result.
    struct Step {
        std::size_t index;
        pattern::EncodingCallback encode;
        pattern::Options options;
    };
    auto compiled = std::make_shared<CompiledPattern>();
    auto& components = compiled->components;
    // Compiles the steps in the order given and stops at the first that fails. It works on init
    // and components by reference, so the second batch can read what the first has stored.
    const auto run = [&](std::initializer_list<Step> steps) -> Result<void, PatternError> {
        for (const Step& step : steps) {
            auto component =
                pattern::compile_component(*(init.*members[step.index]), step.encode, step.options);
            if (!component) {
                return fail(std::move(component.error()));
            }
            components[step.index] = std::move(*component);
        }
        return {};
    };

    const pattern::Options defaults = pattern::default_options();
    // These five ignore the caller's ignore_case option. The protocol has to be in this batch
    // because the choice of pathname rules below reads its compiled form.
    if (auto done = run({
            {pattern::protocol_index, pattern::canonicalize_protocol, defaults},
            {pattern::username_index, pattern::canonicalize_username, defaults},
            {pattern::password_index, pattern::canonicalize_password, defaults},
            {pattern::hostname_index,
             hostname_pattern_is_ipv6(*init.hostname) ? pattern::canonicalize_ipv6_hostname
                                                      : pattern::canonicalize_hostname,
             pattern::hostname_options()},
            {pattern::port_index, pattern::canonicalize_port, defaults},
        });
        !done) {
        return fail(std::move(done.error()));
    }
    // The pathname of a special scheme is a list of segments; any other is opaque text.
    pattern::Options others = defaults;
    // Case folding is the caller's choice for pathname, search and hash alone.
    others.ignore_case = options.ignore_case;
    // Asks the compiled component instead of comparing text, as the protocol may be a pattern that
    // stands for several schemes.
    const bool special =
        pattern::protocol_component_matches_special_scheme(components[pattern::protocol_index]);
    pattern::Options path = special ? pattern::pathname_options() : others;
    // pathname_options() starts afresh, so the caller's choice has to be set again on that branch.
    path.ignore_case = options.ignore_case;
    if (auto done = run({
            {pattern::pathname_index,
             special ? pattern::canonicalize_pathname : pattern::canonicalize_opaque_pathname,
             path},
            {pattern::search_index, pattern::canonicalize_search, others},
            {pattern::hash_index, pattern::canonicalize_hash, others},
        });
        !done) {
        return fail(std::move(done.error()));
    }
    return UrlPattern(std::move(compiled));
}

// Splits the text into an init and leaves the rest to the other overload, where the base URL is
// also applied.
PatternResult<UrlPattern> UrlPattern::create(std::string_view input,
                                             std::optional<std::string_view> base_url,
                                             PatternOptions options) {
    auto init = parse_constructor_string(input);
    if (!init) {
        return fail(std::move(init.error()));
    }
    // A pattern such as /books names no protocol, and without a base there is nothing to take one
    // from.
    if (!base_url && !init->protocol) {
        return invalid_pattern("the relative pattern '" + std::string(input) +
                               "' needs a base URL");
    }
    if (base_url) {
        init->base_url = std::string(*base_url);
    }
    return create(*init, options);
}

// This and the seven getters below return the compiled component's pattern string, not the text
// given to create. The reference points into the compiled pattern and must not outlive it.
const std::string& UrlPattern::protocol() const {
    return compiled_->components[pattern::protocol_index].pattern_string;
}
const std::string& UrlPattern::username() const {
    return compiled_->components[pattern::username_index].pattern_string;
}
const std::string& UrlPattern::password() const {
    return compiled_->components[pattern::password_index].pattern_string;
}
const std::string& UrlPattern::hostname() const {
    return compiled_->components[pattern::hostname_index].pattern_string;
}
const std::string& UrlPattern::port() const {
    return compiled_->components[pattern::port_index].pattern_string;
}
const std::string& UrlPattern::pathname() const {
    return compiled_->components[pattern::pathname_index].pattern_string;
}
const std::string& UrlPattern::search() const {
    return compiled_->components[pattern::search_index].pattern_string;
}
const std::string& UrlPattern::hash() const {
    return compiled_->components[pattern::hash_index].pattern_string;
}

// Looks at the flags recorded in the compiled components, so no pattern is parsed again.
bool UrlPattern::has_regexp_groups() const {
    for (const Component& component : compiled_->components) {
        if (component.has_regexp_groups) {
            return true;
        }
    }
    return false;
}

// The result records the input, and the base after it if there is one, with ill-formed UTF-8
// replaced. Parsing works on the text as passed.
PatternResult<std::optional<MatchResult>>
UrlPattern::exec(std::string_view input, std::optional<std::string_view> base_url) const {
    std::vector<std::variant<std::string, PatternInit>> inputs{utf8_lossy(input)};
    if (base_url) {
        inputs.emplace_back(utf8_lossy(*base_url));
    }
    return match_values(*compiled_, text_values(input, base_url), std::move(inputs));
}

// The result records the init as the caller gave it, although the match runs on its canonicalized
// values.
PatternResult<std::optional<MatchResult>> UrlPattern::exec(const PatternInit& input) const {
    return match_values(*compiled_, init_values(input), {input});
}

// A URL record is already parsed, so its values are present and only the components decide. The
// result records its serialized text.
PatternResult<std::optional<MatchResult>> UrlPattern::exec(const Url& url) const {
    return match_values(*compiled_, url_values(url), {url.serialize()});
}

// Takes the same path to the values as exec but builds no inputs or groups, which makes it the
// cheaper call when a yes or no is enough.
PatternResult<bool> UrlPattern::test(std::string_view input,
                                     std::optional<std::string_view> base_url) const {
    return test_values(*compiled_, text_values(input, base_url));
}

PatternResult<bool> UrlPattern::test(const PatternInit& input) const {
    return test_values(*compiled_, init_values(input));
}

PatternResult<bool> UrlPattern::test(const Url& url) const {
    return test_values(*compiled_, url_values(url));
}

} // namespace keel::url
