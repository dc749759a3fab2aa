#include "std_regex.h"

#include "deep_stack.h"
#include "keel/url/pattern/component.h"

#include <iterator>

namespace keel::url::pattern {
namespace {

// std::regex backtracks without limit, so some expressions take exponential time on inputs they
// do not match (as in JavaScript). Every step of the matcher reads or moves an iterator; this
// one counts them and gives up once a match has taken max_match_steps.
struct OutOfSteps {};

class CountingIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* position, std::size_t* steps)
        : position_(position), steps_(steps) {}

    reference operator*() const {
        spend();
        return *position_;
    }
    CountingIterator& operator++() {
        spend();
        ++position_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    CountingIterator& operator--() {
        spend();
        --position_;
        return *this;
    }
    CountingIterator operator--(int) {
        CountingIterator before = *this;
        --*this;
        return before;
    }
    friend bool operator==(const CountingIterator& a, const CountingIterator& b) {
        return a.position_ == b.position_;
    }
    const char* position() const { return position_; }

private:
    void spend() const {
        if (steps_ != nullptr && ++*steps_ > max_match_steps) {
            throw OutOfSteps{};
        }
    }

    const char* position_ = nullptr;
    std::size_t* steps_ = nullptr;
};

// Stack for the helper thread, per byte of input or of expression source: several times what
// std::regex was measured to take for the deepest expressions this library accepts.
constexpr std::size_t stack_per_input_byte = 16 * 1024;
constexpr std::size_t stack_per_source_byte = 2 * 1024;
constexpr std::size_t base_stack = 1024 * 1024;
constexpr std::size_t inline_compile_limit = 1024;

// Runs `task` here when `size` is small, else on a thread with a stack of base + size * per_byte.
bool run_sized(std::size_t size, std::size_t inline_limit, std::size_t per_byte,
               const std::function<void()>& task) {
    if (size <= inline_limit) {
        task();
        return true;
    }
    return run_with_stack(base_stack + size * per_byte, task);
}

} // namespace

PatternResult<std::shared_ptr<const std::regex>> compile_std_regex(const std::string& source,
                                                                   const std::string& original) {
    std::shared_ptr<std::regex> expression;
    std::string error;
    const bool ran = run_sized(source.size(), inline_compile_limit, stack_per_source_byte, [&] {
        try {
            auto compiled = std::make_shared<std::regex>();
            compiled->imbue(std::locale::classic());
            compiled->assign(source, std::regex::ECMAScript);
            expression = std::move(compiled);
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    if (!ran) {
        return unsupported_pattern("could not start a thread to compile " + original);
    }
    if (!expression) {
        return unsupported_pattern("std::regex rejected the expression " + original + ": " + error);
    }
    return std::shared_ptr<const std::regex>(std::move(expression));
}

PatternResult<std::optional<GroupValues>>
run_std_regex(const std::regex& expression, std::string_view input, std::size_t group_count) {
    std::match_results<CountingIterator> match;
    bool matched = false;
    std::string error;
    const bool ran = run_sized(input.size(), inline_match_limit, stack_per_input_byte, [&] {
        std::size_t steps = 0;
        const CountingIterator begin(input.data(), &steps);
        const CountingIterator end(input.data() + input.size(), &steps);
        try {
            matched = std::regex_match(begin, end, match, expression);
        } catch (const OutOfSteps&) {
            error = "the match gave up after " + std::to_string(max_match_steps) +
                    " steps of backtracking";
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    if (!ran) {
        return unsupported_pattern("could not start a thread to match a long input");
    }
    if (!error.empty()) {
        return unsupported_pattern("matching failed: " + error);
    }
    if (!matched) {
        return std::optional<GroupValues>();
    }
    // Group texts are read through plain pointers: the counting is over.
    GroupValues values;
    for (std::size_t i = 1; i <= group_count; ++i) {
        if (i < match.size() && match[i].matched) {
            values.emplace_back(std::string(match[i].first.position(), match[i].second.position()));
        } else {
            values.emplace_back(std::nullopt);
        }
    }
    return std::optional<GroupValues>(std::move(values));
}

} // namespace keel::url::pattern
