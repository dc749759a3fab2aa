// File-promise drags on X11: the Direct Save protocol (XdndDirectSave0). The drop target learns
// the file name from a property on the drag's source window, writes the file URI it wants back
// into that property and asks for the XdndDirectSave0 selection; the one-byte answer says
// whether the file is being saved ("S") or not ("E").
#include "drag_out_notify.h"
#include "drag_out_press.h"
#include "drag_out_uri.h"
#include "pixbuf.h"
#include "runtime.h"

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <vector>

// Last: it brings in Xlib's macros.
#include <gdk/gdkx.h>

namespace keel::gtk {

namespace {

constexpr const char* direct_save = "XdndDirectSave0";
// A target writes a file URI; anything longer is not one we can use.
constexpr gulong max_property_bytes = 64 * 1024;
constexpr auto any_button = static_cast<GdkModifierType>(
    GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK);

GdkAtom atom(const char* name) {
    return gdk_atom_intern_static_string(name);
}

// The drag under way; one at a time, as there is one pointer. Main thread only.
struct DirectSaveDrag {
    backend::FileDragItem item;
    backend::FileDragEvents events;
    std::optional<Image> image;
    std::string app_name;
    GObjectPtr<GtkWidget> source;
    std::vector<gulong> handlers;
};

DirectSaveDrag* current_drag = nullptr;

std::optional<std::filesystem::path> read_destination(GdkWindow* window) {
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* raw = nullptr;
    if (!gdk_property_get(window, atom(direct_save), GDK_NONE, 0, max_property_bytes, FALSE, &type,
                          &format, &length, &raw))
        return std::nullopt;
    GCharPtr owner(reinterpret_cast<gchar*>(raw));
    if (format != 8 || length <= 0)
        return std::nullopt;
    return direct_save_destination(std::string_view(owner.get(), static_cast<size_t>(length)));
}

void on_drag_begin(GtkWidget*, GdkDragContext* context, gpointer data) {
    auto* drag = static_cast<DirectSaveDrag*>(data);
    const auto& name = drag->item.file_name;
    gdk_property_change(gdk_drag_context_get_source_window(context), atom(direct_save),
                        atom("text/plain"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(name.data()),
                        static_cast<gint>(name.size()));
    if (drag->image)
        if (auto pixbuf = to_pixbuf(*drag->image))
            gtk_drag_set_icon_pixbuf(context, pixbuf.get(), 0, 0);
}

// The target gives up after about 30 s, so the answer never waits for the file: the provider
// runs in the background and a failure reaches the user as a notification.
void on_drag_data_get(GtkWidget*, GdkDragContext* context, GtkSelectionData* selection, guint,
                      guint, gpointer data) {
    auto* drag = static_cast<DirectSaveDrag*>(data);
    if (gtk_selection_data_get_target(selection) != atom(direct_save))
        return;
    // A request that still finds the bare name is premature (the target has not chosen a place
    // yet): it gets "E" and the promise stays for the real one.
    auto destination = read_destination(gdk_drag_context_get_source_window(context));
    backend::FileDragDone done = [app = drag->app_name,
                                  name = drag->item.file_name](Result<void> outcome) {
        if (!outcome)
            notify_failure(app, name, outcome.error());
    };
    auto answer = drag->events.request(drag->item.key, std::move(destination), std::move(done));
    if (!answer)
        g_debug("file drag: request refused: %s", answer.error().c_str());
    const guchar code = answer ? 'S' : 'E';
    gtk_selection_data_set(selection, atom("STRING"), 8, &code, 1);
}

gboolean on_drag_failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
    const char* reason = result == GTK_DRAG_RESULT_NO_TARGET         ? "no drop target"
                         : result == GTK_DRAG_RESULT_USER_CANCELLED  ? "cancelled"
                         : result == GTK_DRAG_RESULT_TIMEOUT_EXPIRED ? "the drop target timed out"
                         : result == GTK_DRAG_RESULT_GRAB_BROKEN     ? "the pointer grab was lost"
                                                                     : "failed";
    g_debug("file drag ended without a drop: %s", reason);
    return FALSE;
}

void finish(DirectSaveDrag* drag) {
    for (auto id : drag->handlers)
        if (g_signal_handler_is_connected(drag->source.get(), id))
            g_signal_handler_disconnect(drag->source.get(), id);
    auto ended = std::move(drag->events.ended);
    current_drag = nullptr;
    delete drag;
    if (ended)
        ended();
}

// GTK reuses its source windows, so the name must not outlive the drag.
void on_drag_end(GtkWidget*, GdkDragContext* context, gpointer data) {
    gdk_property_delete(gdk_drag_context_get_source_window(context), atom(direct_save));
    finish(static_cast<DirectSaveDrag*>(data));
}

// A window destroyed mid-drag loses its handlers, so no drag-end would reach this drag.
void on_source_destroy(GtkWidget*, gpointer data) {
    finish(static_cast<DirectSaveDrag*>(data));
}

int lowest_button(GdkModifierType mask) {
    for (int button = 1; button <= 5; ++button)
        if (mask & (GDK_BUTTON1_MASK << (button - 1)))
            return button;
    return 0;
}

// Names the application in its notifications.
std::string app_name(GtkWindow* window) {
    const gchar* title = gtk_window_get_title(window);
    if (title && *title)
        return title;
    const gchar* name = g_get_application_name();
    return name ? name : "";
}

} // namespace

bool GtkRuntime::file_drag_supported() const {
    auto* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
}

Result<void> GtkRuntime::begin_file_drag(backend::FileDragSpec spec) {
    if (!file_drag_supported())
        return fail("file drags need an X11 display");
    if (current_drag)
        return fail("another drag is under way");
    if (spec.items.size() != 1)
        return fail("a Direct Save drag carries exactly one file");
    WebKitWebView* view = nullptr;
    for (const auto& [v, labels] : views_)
        if (labels.window == spec.window_label)
            view = v;
    if (!view)
        return fail("no window labelled `" + spec.window_label + "`");
    auto* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    auto* native = GTK_IS_WINDOW(toplevel) ? gtk_widget_get_window(toplevel) : nullptr;
    if (!native)
        return fail("the window has no native window");

    // GTK starts a drag even with no button held, which then follows the pointer until the next
    // click.
    GdkModifierType mask{};
    auto* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(native)));
    gdk_window_get_device_position(native, pointer, nullptr, nullptr, &mask);
    if (!(mask & any_button))
        return fail("no mouse button is held");
    GdkEvent* press = last_button_press(view);
    int button = lowest_button(mask);
    if (press && press->button.button >= 1 && press->button.button <= 5 &&
        (mask & (GDK_BUTTON1_MASK << (press->button.button - 1))))
        button = static_cast<int>(press->button.button);
    else
        press = nullptr;

    auto* drag = new DirectSaveDrag{
        std::move(spec.items.front()),  std::move(spec.events), std::move(spec.image),
        app_name(GTK_WINDOW(toplevel)), retain(toplevel),       {}};
    drag->handlers = {
        g_signal_connect(toplevel, "drag-begin", G_CALLBACK(on_drag_begin), drag),
        g_signal_connect(toplevel, "drag-data-get", G_CALLBACK(on_drag_data_get), drag),
        g_signal_connect(toplevel, "drag-failed", G_CALLBACK(on_drag_failed), drag),
        g_signal_connect(toplevel, "drag-end", G_CALLBACK(on_drag_end), drag),
        g_signal_connect(toplevel, "destroy", G_CALLBACK(on_source_destroy), drag),
    };
    current_drag = drag;

    // Only the one target: offered anything else as well, file managers take that instead.
    const GtkTargetEntry entry{const_cast<gchar*>(direct_save), 0, 0};
    auto* targets = gtk_target_list_new(&entry, 1);
    auto* context =
        gtk_drag_begin_with_coordinates(toplevel, targets, GDK_ACTION_COPY, button, press, -1, -1);
    gtk_target_list_unref(targets);
    if (!context) {
        if (current_drag == drag) {
            drag->events.ended = nullptr; // the facility discards on the failure it is given
            finish(drag);
        }
        return fail("the system declined the drag");
    }
    return {};
}

// A drag needs the event loop: without it no button can be held on the window.
Result<void> GtkRuntime::start_file_drag(backend::FileDragSpec spec) {
    auto* main = g_main_context_default();
    if (g_main_context_is_owner(main))
        return begin_file_drag(std::move(spec));
    if (g_main_context_acquire(main)) {
        g_main_context_release(main);
        return fail("the event loop is not running");
    }
    auto answer = std::make_shared<std::promise<Result<void>>>();
    auto future = answer->get_future();
    auto moved = std::make_shared<backend::FileDragSpec>(std::move(spec));
    post([this, answer, moved] { answer->set_value(begin_file_drag(std::move(*moved))); });
    try {
        return future.get();
    } catch (const std::future_error&) {
        return fail("the event loop ended before the drag could start");
    }
}

} // namespace keel::gtk
