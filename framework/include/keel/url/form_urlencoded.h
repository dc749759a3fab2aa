// application/x-www-form-urlencoded: https://url.spec.whatwg.org/#application/x-www-form-urlencoded
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keel::url {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// https://url.spec.whatwg.org/#concept-urlencoded-parser: split at "&", skip empty pieces, split
// each at its first "=", read "+" as a space, percent-decode, decode UTF-8 with replacement.
FormPairs parse_form_urlencoded(std::string_view input);

// https://url.spec.whatwg.org/#concept-urlencoded-serializer
std::string serialize_form_urlencoded(const FormPairs& pairs);

} // namespace keel::url
