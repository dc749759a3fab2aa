// Processing a URLPatternInit: filling components from a base URL and canonicalizing them.
// https://urlpattern.spec.whatwg.org/#canon-processing-for-init
#pragma once

#include "keel/url/pattern/error.h"
#include "keel/url/pattern/url_pattern.h"

namespace keel::url::pattern {

// "pattern" when building a pattern (values stay pattern text), "url" when matching (values are
// canonicalized as URL components).
enum class InitType { pattern, url };

// https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit
// `start` holds the standard's protocol ... hash arguments (absent for null); its base_url is
// not used.
PatternResult<PatternInit> process_init(const PatternInit& init, InitType type,
                                        PatternInit start = {});

} // namespace keel::url::pattern
