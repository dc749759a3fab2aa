// A drop target that speaks the Direct Save protocol (XdndDirectSave0), as X11 file managers do.
//   xds_target DIR LOG X Y [--premature] [--twice]
// On a drop it reads the offered name, writes back the URI of DIR/NAME, asks for the file and
// logs the one-byte answer. --premature also asks once during motion, before writing the URI
// (as some file managers do); --twice asks a second time after the first answer.
// Log lines: "ready", "drop NAME", "answer premature|drop|again X" (X = the byte, or "none").
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One instance lives on main's stack and reaches the handlers as their user data, so it has to
// outlast gtk_main.
struct Target {
    std::string dir;
    FILE* log = nullptr;
    bool premature = false;
    bool twice = false;
    // Motion events repeat while the pointer moves, and this flag limits the early request to one.
    // It is not reset, so that holds for the whole process.
    bool asked_early = false;
    // Label of the latest request for data. The data-received signal does not say which request it
    // answers, so each caller sets this before asking and on_received reads it back.
    const char* phase = "drop";
};

GdkAtom direct_save() {
    return gdk_atom_intern_static_string("XdndDirectSave0");
}
GdkAtom text_plain() {
    return gdk_atom_intern_static_string("text/plain");
}

// Flushes after each line so that a process watching the log sees it while this one is still
// running.
void log_line(Target& t, const std::string& line) {
    std::fprintf(t.log, "%s\n", line.c_str());
    std::fflush(t.log);
}

// Reads up to 4096 bytes of the property on the source window and leaves it in place. The result
// is empty if the property is absent or is not of type text/plain.
std::string offered_name(GdkDragContext* context) {
    GdkAtom type;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(gdk_drag_context_get_source_window(context), direct_save(), text_plain(),
                          0, 4096, FALSE, &type, &format, &length, &data))
        return {};
    std::string name(reinterpret_cast<char*>(data), static_cast<size_t>(length));
    g_free(data);
    return name;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                   gpointer data) {
    auto& t = *static_cast<Target*>(data);
    // The window is registered without GTK's default drag handling, so this reply is what tells
    // the source that a copy would be accepted here.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    if (t.premature && !t.asked_early) {
        t.asked_early = true;
        t.phase = "premature";
        gtk_drag_get_data(widget, context, direct_save(), time);
    }
    return TRUE;
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                 gpointer data) {
    auto& t = *static_cast<Target*>(data);
    // The name has to be read before the property is written below, because the same property
    // carries the name one way and the URI the other.
    auto name = offered_name(context);
    log_line(t, "drop " + name);
    gchar* path = g_build_filename(t.dir.c_str(), name.c_str(), nullptr);
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    // The 8 is the element size in bits, and strlen leaves the terminating zero out of the
    // property. This write comes before the request for data because the source looks here for the
    // destination.
    gdk_property_change(gdk_drag_context_get_source_window(context), direct_save(), text_plain(), 8,
                        GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(uri),
                        static_cast<gint>(std::strlen(uri)));
    g_free(uri);
    g_free(path);
    // An earlier premature request leaves its own label behind, so it is set again for the real
    // one.
    t.phase = "drop";
    gtk_drag_get_data(widget, context, direct_save(), time);
    return TRUE;
}

void on_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                 GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto& t = *static_cast<Target*>(data);
    const guchar* bytes = gtk_selection_data_get_data(selection);
    gint length = gtk_selection_data_get_length(selection);
    // A failed conversion gives a length of -1, which becomes "none" like any other length except
    // one.
    std::string answer = length == 1 ? std::string(1, static_cast<char>(bytes[0])) : "none";
    std::string phase = t.phase;
    log_line(t, "answer " + phase + " " + answer);
    if (phase == "premature")
        return; // the drag goes on
    // With --twice the first answer moves the phase from "drop" to "again" and asks once more. The
    // second answer no longer matches this test and falls through to the finish, so there are
    // exactly two requests.
    if (phase == "drop" && t.twice) {
        t.phase = "again";
        gtk_drag_get_data(widget, context, direct_save(), time);
        return;
    }
    // The last answer decides: only "S" counts as success. The delete flag stays FALSE because
    // this is a copy.
    gtk_drag_finish(context, answer == "S", FALSE, time);
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
    log_line(*static_cast<Target*>(data), "ready");
    return FALSE;
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: xds_target DIR LOG X Y [--premature] [--twice]\n");
        return 2;
    }
    Target t;
    t.dir = argv[1];
    t.log = std::fopen(argv[2], "a");
    if (!t.log)
        return 2;
    // Flags start after the four positional arguments and may come in either order; unknown ones
    // are ignored.
    for (int i = 5; i < argc; ++i) {
        t.premature |= std::strcmp(argv[i], "--premature") == 0;
        t.twice |= std::strcmp(argv[i], "--twice") == 0;
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "xds target");
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 300);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[3]), std::atoi(argv[4]));
    GtkTargetEntry entry{const_cast<gchar*>("XdndDirectSave0"), 0, 0};
    // Passing no defaults leaves the motion reply, the data request and the finish to the handlers
    // connected below.
    gtk_drag_dest_set(window, static_cast<GtkDestDefaults>(0), &entry, 1, GDK_ACTION_COPY);
    g_signal_connect(window, "drag-motion", G_CALLBACK(on_motion), &t);
    g_signal_connect(window, "drag-drop", G_CALLBACK(on_drop), &t);
    g_signal_connect(window, "drag-data-received", G_CALLBACK(on_received), &t);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), &t);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    std::fclose(t.log);
    return 0;
}
