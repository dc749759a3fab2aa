/*
 * Reads one required string argument from a call's JSON arguments; a missing key and a non-string
 * value fail with different messages.
 */
#include "keel/ipc/args.h"
#include "keel/ipc/messages.h"

namespace keel::ipc {

namespace {

std::string type_description(const nlohmann::json& value) {
    return std::string("invalid type: ") + value.type_name() + ", expected a string";
}

} // namespace

Result<std::string> string_arg(const Invocation& call, std::string_view key) {
    const auto& args = call.args;
    // Arguments that are not a JSON object, null included, are reported as a missing key.
    auto it = args.is_object() ? args.find(key) : args.end();
    if (it == args.end())
        return fail(
            invalid_args_message(key, call.command, missing_key_message(call.command, key)));
    if (!it->is_string())
        return fail(invalid_args_message(key, call.command, type_description(*it)));
    return it->get<std::string>();
}

} // namespace keel::ipc
