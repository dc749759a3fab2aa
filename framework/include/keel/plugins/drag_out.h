// Dragging files out of a window as promises: the drop target learns only a file name, and the
// file is written when, and where, the drop target asks for it. A drag that ends without a drop
// writes nothing. The page learns of a drag only through the command that started it.
#pragma once

#include "keel/app/image.h"
#include "keel/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel {
class AppHandle;
class Window;
} // namespace keel

namespace keel::drag_out {

// Writes the promised file as a new file at `destination` and answers success or the failure
// description the drop target is given. Called at most once per promise, on a background thread
// of its own; providers of different promises may run at the same time.
using Provider = std::function<Result<void>(const std::filesystem::path& destination)>;

// A file-promise item: the name offered to the drop target and the provider that writes it.
struct FilePromise {
    std::string file_name; // a plain name (UTF-8): not empty, ".", "..", nor holding "/" or NUL
    std::shared_ptr<const Provider> provider;
};

FilePromise make_file_promise(std::string file_name, Provider provider);

// The defaults: the drag offers a copy to other applications only, never drops into this
// application's own windows, and shows the toolkit's default drag icon.
struct DragOptions {
    std::optional<Image> image;
};

// Starts a drag of `items` from the window and answers its drag session number. Numbers start
// at 1 and grow by one with every drag this tries to begin, begun or refused, so the numbers of
// the drags that begin increase strictly. Refused unless a mouse button is held at that moment,
// when the window has no native window, when a drag is already under way, and where the display
// cannot carry file drags. On failure the items' providers are released unused.
// Meant for the main thread; from another thread the start is handed to it and waited for.
Result<std::uint64_t> start_drag(const AppHandle& app, std::string_view window_label,
                                 std::vector<FilePromise> items, DragOptions options = {});
Result<std::uint64_t> start_drag(const AppHandle& app, const Window& window,
                                 std::vector<FilePromise> items, DragOptions options = {});

// Whether this display can carry file drags at all.
bool is_supported(const AppHandle& app);

} // namespace keel::drag_out
