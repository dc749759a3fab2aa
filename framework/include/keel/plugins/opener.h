#pragma once

#include "keel/acl/manifest.h"
#include "keel/app/plugin.h"
#include "keel/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace keel::plugins {

// The "opener" plugin. Page commands:
//   open_url {url, with?}      opens a URL that the plugin's global scope admits, with the
//                              desktop's default application; a request naming one is refused
//   reveal_item_in_dir {path}  shows an existing file or folder in the file manager
Plugin opener();

// Opens `url` with no particular application: the desktop's default one for it (for web
// addresses, the default browser). Returns once the opener has been started, not when the URL
// has been shown.
Result<void> open_url_default(const AppHandle& app, const std::string& url);

// Whether a page may have `url` opened, given the plugin's global scope (null: none). The scope's
// values are maps {"url": GLOB}, matched case-sensitively against the URL text exactly as sent;
// any deny match or no allow match refuses, and so does naming an application (`with`), which no
// scope value admits. The error is the text the page is answered with.
Result<void> check_open_url(const acl::Scope* scope, std::string_view url,
                            const std::optional<std::string>& with);

} // namespace keel::plugins
