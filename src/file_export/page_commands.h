// The shell's own page commands: file_export_supported and drag_file_export.
#pragma once

#include "keel/app/app.h"
#include "keel/ipc/invocation.h"

namespace brix {

// The application's page-command handler (keel::CommandHandler). Answers the two file-export
// commands, matched byte for byte, and returns true; leaves any other call unanswered and
// returns false.
bool handle_command(keel::AppHandle& app, keel::ipc::Invocation& call);

} // namespace brix
