// Owning references to GLib/GObject values.
#pragma once

#include <glib-object.h>

#include <memory>

namespace keel::gtk {

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns.
template <class T> GObjectPtr<T> adopt(T* p) {
    return GObjectPtr<T>(p);
}
// Adds a reference of its own.
template <class T> GObjectPtr<T> retain(T* p) {
    return GObjectPtr<T>(p ? static_cast<T*>(g_object_ref(p)) : nullptr);
}

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
    void operator()(GError* e) const {
        if (e)
            g_error_free(e);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

} // namespace keel::gtk
