// The application's private state, shared by the builder, the app and its handles.
#pragma once

#include "keel/app/app.h"

#include <map>
#include <string>
#include <vector>

namespace keel::detail {

struct AppState {
    Context context;
    RuntimeFactory factory;
    std::unique_ptr<backend::Runtime> runtime;
    std::map<std::type_index, std::shared_ptr<void>> slots;
    std::vector<Plugin> plugins;
    CommandHandler app_handler;
    SetupFn setup;
    ipc::Routes routes;
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
    std::vector<std::unique_ptr<backend::TrayImpl>> trays;
    RunEventFn on_event;
    int exit_code = 0;
    bool restart = false;
    bool exiting = false;
};

} // namespace keel::detail
