// The baseline: the engine's own script-message round trip in a bare WebKitGTK window. The page
// posts a message; the native side answers by running script in the page, or, with
// --with-reply, through the reply of a handler registered for replies. Run under an X display.
//
//   ipc_bare_bench [N] [--with-reply]
#include "summary.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace ipc_bench {
// A const object at namespace scope is internal to its file by default; `extern` lets this name
// refer to a definition elsewhere.
extern const std::string_view bare_page;
}

namespace {

// The state shared by the signal callbacks, which receive its address as their data pointer. It
// lives on the stack of `main`, which stays in `gtk_main` while they run.
struct Bench {
    int n = 2000;
    bool with_reply = false;
    WebKitWebView* view = nullptr;
    std::vector<double> arrivals, page_ms;
    double page_total_ms = 0;
    bool reported = false;
};

// The steady clock does not jump when the system time is set, so differences between arrivals stay
// valid.
double now_us() {
    return std::chrono::duration<double, std::micro>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Notes a measured call's arrival; returns the message's id.
int arrived(Bench& bench, JSCValue* message) {
    // Messages marked `warm` are answered like the others but leave no arrival, so they stay out
    // of the native figures.
    if (!jsc_value_object_has_property(message, "warm"))
        bench.arrivals.push_back(now_us());
    JSCValue* id = jsc_value_object_get_property(message, "id");
    // A missing or non-numeric id gives -1 instead of a converted value.
    int value = jsc_value_is_number(id) ? jsc_value_to_int32(id) : -1;
    // The property getter returns a new reference, which the caller has to release.
    g_object_unref(id);
    return value;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& bench = *static_cast<Bench*>(data);
    int id = arrived(bench, webkit_javascript_result_get_js_value(result));
    // The id goes back to the page as a script argument: message 7 is answered by running
    // `benchReply(7)`.
    auto script = "benchReply(" + std::to_string(id) + ")";
    webkit_web_view_evaluate_javascript(bench.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer data) {
    // The returned id is not needed here, since the reply object already belongs to this message.
    arrived(*static_cast<Bench*>(data), value);
    // A script value belongs to one context, so the answer is made in the context the message came
    // from.
    JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    // TRUE tells WebKit that the message is being answered through `reply`.
    return TRUE;
}

void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& bench = *static_cast<Bench*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object.
    // `reported` then stays false and `main` returns 1.
    auto report = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    if (report.is_object()) {
        bench.page_ms = report.value("times", std::vector<double>{});
        bench.page_total_ms = report.value("total", 0.0);
        bench.reported = true;
    }
    // The loop ends even for an unreadable report, so the process does not hang.
    gtk_main_quit();
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // The signal fires at several stages of a load; the script is run only at the last, when the
    // page's own functions are there to call.
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    auto& bench = *static_cast<Bench*>(data);
    // With the default arguments this runs `benchStart(2000, 100, false)`.
    auto script = "benchStart(" + std::to_string(bench.n) + ", 100, " +
                  (bench.with_reply ? "true" : "false") + ")";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    // GTK removes the options it recognises from `argv`, so the loop below sees what is left.
    gtk_init(&argc, &argv);
    Bench bench;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with-reply") == 0)
            bench.with_reply = true;
        else
            bench.n = std::atoi(argv[i]);
    }
    auto* content = webkit_user_content_manager_new();
    // The name registered must match the detail after `::` in the signal, and the two kinds of
    // handler emit different signals with different callback signatures.
    if (bench.with_reply) {
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench",
                                                                               nullptr);
        g_signal_connect(content, "script-message-with-reply-received::bench",
                         G_CALLBACK(on_message_with_reply), &bench);
    } else {
        webkit_user_content_manager_register_script_message_handler(content, "bench");
        g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), &bench);
    }
    webkit_user_content_manager_register_script_message_handler(content, "report");
    g_signal_connect(content, "script-message-received::report", G_CALLBACK(on_report), &bench);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    bench.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
    // The view holds its own reference to the manager, so the one from its creation can be
    // dropped.
    g_object_unref(content);
    // The handler is connected before the load starts, so the finished event cannot be missed.
    g_signal_connect(bench.view, "load-changed", G_CALLBACK(on_load), &bench);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bench.view));
    gtk_widget_show_all(window);
    const std::string page(ipc_bench::bare_page);
    // The page comes from memory; the base URL gives it an https origin.
    webkit_web_view_load_html(bench.view, page.c_str(), "https://bench.invalid/");
    gtk_main();
    // A run counts only if the page reported a time for each of the `n` calls; otherwise nothing
    // is printed.
    if (!bench.reported || bench.page_ms.size() != static_cast<size_t>(bench.n))
        return 1;
    ipc_bench::print(bench.with_reply ? "bare-with-reply" : "bare", bench.arrivals, bench.page_ms,
                     bench.page_total_ms);
    return 0;
}
