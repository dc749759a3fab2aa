// Failures of URL pattern construction and matching, as values.
#pragma once

#include "keel/result.h"

#include <string>
#include <utility>

namespace keel::url {

// Why a pattern (or a match) was refused. `invalid` is what the URL Pattern Standard calls a
// TypeError; `unsupported` marks valid syntax that this implementation declines to run, such
// as regular-expression features std::regex cannot express faithfully.
struct PatternError {
    enum class Kind { invalid, unsupported };
    Kind kind = Kind::invalid;
    std::string message;

    static PatternError invalid(std::string message) { return {Kind::invalid, std::move(message)}; }
    static PatternError unsupported(std::string message) {
        return {Kind::unsupported, std::move(message)};
    }
};

template <class T> using PatternResult = Result<T, PatternError>;

inline Unexpected<PatternError> invalid_pattern(std::string message) {
    return fail(PatternError::invalid(std::move(message)));
}
inline Unexpected<PatternError> unsupported_pattern(std::string message) {
    return fail(PatternError::unsupported(std::move(message)));
}

} // namespace keel::url
