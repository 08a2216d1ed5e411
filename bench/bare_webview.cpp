// The yardstick for start-up and memory: a bare WebKitGTK window that shows
// the program's own page as the program does, with nothing else of the shell.
// - It serves the same built files on the same scheme, from the same embedded
//   table, decoding the stored Brotli stream anew on every request; a path
//   that is no file gets the index page.
// - The page's bridge object is one line that posts to a script message
//   handler with reply, which answers the dashboard's two calls ("greet" and
//   "get_system_info") with the program's own texts, so the dashboard draws
//   the same greeting card.
// - BARE_PROBE_SCRIPT names a file whose text runs in the page at document
//   start, with window.__probe.report(data) printing "PROBE <json>" on
//   standard output, as the program's test twin does.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "context/assets.h"
#include "platform/asset_table.h"

namespace {

tovrik::platform::EmbeddedAssetTable g_table;

const tovrik::platform::AssetEntry* find(std::string_view key) {
  for (const auto& entry : g_table.assets.entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

const char* content_type(std::string_view key) {
  if (key.ends_with(".js")) return "text/javascript";
  if (key.ends_with(".css")) return "text/css";
  return "text/html";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const auto* entry = find(webkit_uri_scheme_request_get_path(request));
  if (entry == nullptr) entry = find("/index.html");
  // The same decoder as the program's, run anew for every request as there.
  auto* body = new std::vector<uint8_t>(
      tovrik::platform::brotli_decode(entry->stored).value_or(std::vector<uint8_t>{}));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer v) { delete static_cast<std::vector<uint8_t>*>(v); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_content_type(response, content_type(entry->key));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

constexpr const char* kBridge =
    "window.__TOVRIK__ = { invoke: function (cmd, args) {"
    " return window.webkit.messageHandlers.bare.postMessage({ cmd: cmd, args: args || {} }); } };";

std::string property_text(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(value)) {
    gchar* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  g_object_unref(value);
  return text;
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCContext* context = jsc_value_get_context(message);
  const std::string command = property_text(message, "cmd");
  JSCValue* answer = nullptr;
  if (command == "greet") {
    JSCValue* args = jsc_value_object_get_property(message, "args");
    answer = jsc_value_new_string(context,
                                  ("Hello, " + property_text(args, "name") + "! Welcome to Tovrik Desktop.").c_str());
    g_object_unref(args);
  } else if (command == "get_system_info") {
    answer = jsc_value_new_from_json(context, R"({"os":"linux","arch":"x86_64","version":"0.0.2"})");
  }
  if (answer != nullptr) {
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
  } else {
    webkit_script_message_reply_return_error_message(reply, ("Command " + command + " not found").c_str());
  }
  return TRUE;
}

gboolean on_probe(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  gchar* text = jsc_value_to_string(message);
  std::string line = std::string("PROBE ") + text + "\n";
  g_free(text);
  (void)!write(STDOUT_FILENO, line.data(), line.size());
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void add_script(WebKitUserContentManager* ucm, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
}

}  // namespace

int main() {
  gtk_init(nullptr, nullptr);
  g_table = tovrik::context::embedded_asset_table();
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "tovrik", serve, nullptr, nullptr);

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  add_script(ucm, kBridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bare", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::bare", G_CALLBACK(on_call), nullptr);
  if (const char* path = std::getenv("BARE_PROBE_SCRIPT")) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream probe;
    probe << "window.__probe = { report: function (data) {"
             " return window.webkit.messageHandlers.probe.postMessage(JSON.stringify(data)); } };\n"
          << in.rdbuf();
    add_script(ucm, probe.str());
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "probe", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::probe", G_CALLBACK(on_probe), nullptr);
  }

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
