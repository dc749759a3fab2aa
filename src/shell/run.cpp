/*
 * Wires state, plugins, the page-command handler and the setup step into one builder, then builds
 * the application and enters its event loop. The managed child slot is the link between setup,
 * which fills it, and the run-event handler, which empties it. A failed context or application
 * build ends the process before the loop starts.
 */
#include "shell/run.h"
#include "config/context.h"
#include "file_export/page_commands.h"
#include "shell/context_thread.h"
#include "shell/fatal.h"
#include "shell/local_ai/local_ai_child.h"
#include "shell/run_event.h"
#include "shell/setup.h"

#include "keel/app/app.h"
#include "keel/plugins/deep_link.h"
#include "keel/plugins/opener.h"
#include "keel/plugins/process.h"
#include "keel/plugins/updater.h"

namespace brix {

void run() {
    keel::Builder builder;
    builder.manage_default<LocalAiChild>();
    builder.plugin(keel::plugins::updater());
    builder.plugin(keel::plugins::process());
    builder.invoke_handler(handle_command);
    builder.plugin(keel::plugins::opener());
    builder.plugin(keel::plugins::deep_link());
    builder.setup(setup_app);

    auto context = obtain_context([] { return build_context(builtin_assets()); });
    auto app = builder.build(std::move(context));
    if (!app)
        fatal("error while building BRIX: " + app.error());
    app->run(on_run_event);
}

} // namespace brix
