#include "file_export/close_notify.h"

#include <openssl/ssl.h>

namespace brix {

namespace {

// libcurl owns the message callback's own argument, so the watch rides on the context.
int watch_slot() {
    static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return slot;
}

void on_tls_message(int sent, int, int content_type, const void* bytes, size_t length, SSL* ssl,
                    void*) {
    const auto* alert = static_cast<const unsigned char*>(bytes);
    if (sent || content_type != SSL3_RT_ALERT || length < 2 || alert[1] != SSL_AD_CLOSE_NOTIFY) {
        return;
    }
    SSL_CTX* context = SSL_get_SSL_CTX(ssl);
    auto* watch = static_cast<CloseNotifyWatch*>(SSL_CTX_get_ex_data(context, watch_slot()));
    if (watch && watch->tls_context == context) {
        watch->seen = true;
    }
}

} // namespace

// libcurl calls this before it makes the connection's SSL object, which then inherits the
// message callback.
CURLcode watch_close_notify(CURL*, void* tls_context, void* watch) {
    auto* context = static_cast<SSL_CTX*>(tls_context);
    if (watch_slot() < 0 || SSL_CTX_set_ex_data(context, watch_slot(), watch) != 1) {
        return CURLE_SSL_CONNECT_ERROR;
    }
    SSL_CTX_set_msg_callback(context, &on_tls_message);
    auto* w = static_cast<CloseNotifyWatch*>(watch);
    w->tls_context = context;
    w->seen = false;
    return CURLE_OK;
}

} // namespace brix
