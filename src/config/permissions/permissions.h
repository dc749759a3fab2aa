// The shell's permission set: the manifest catalogue and the grants resolved from it.
#pragma once

#include <keel/acl/grants.h>
#include <keel/acl/manifest.h>
#include <keel/result.h>

namespace brix {

// The 17 manifests, each complete, in key order.
keel::acl::Catalogue permission_catalogue();

// The three grants of the main window, the URL opener's global scope and the app-manifest flag.
// Fails only if a pattern does not compile or a group names a permission the catalogue lacks.
keel::Result<keel::acl::ResolvedGrants> resolved_grants(const keel::acl::Catalogue& catalogue);

} // namespace brix
