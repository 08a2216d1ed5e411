// The yardstick for start-up and memory: a bare WebKitGTK window serving the
// same embedded page over the same scheme, with nothing else of the shell.
// It exits when the page's first script posts to it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "context/assets.h"
#include "platform/serve.h"

static std::unique_ptr<tovrik::platform::AssetProvider> assets;

static void serve(WebKitURISchemeRequest* request, gpointer) {
  auto served = tovrik::platform::serve_request(*assets, webkit_uri_scheme_request_get_uri(request));
  GBytes* bytes = g_bytes_new(served.body.data(), served.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_status(response, served.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response), g_object_unref(stream), g_bytes_unref(bytes);
}

static void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  if (std::getenv("BARE_STAY") == nullptr) _exit(0);
}

int main() {
  gtk_init(nullptr, nullptr);
  assets = tovrik::platform::make_asset_provider(tovrik::context::embedded_asset_table());
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "tovrik", serve, nullptr, nullptr);
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(ucm, "bare");
  g_signal_connect(ucm, "script-message-received::bare", G_CALLBACK(on_message), nullptr);
  const char* probe = "window.webkit.messageHandlers.bare.postMessage('first script');";
  WebKitUserScript* script = webkit_user_script_new(probe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", ucm, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "tovrik://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
}
