// The program's test twin: the same start-up with seams that let a test put
// a script into the page and hear from it. The variables below are read by
// this twin only, never by the program itself.
//   TOVRIK_PROBE_SCRIPT       file whose text runs in the page after the bridge
//   TOVRIK_PROBE_FAIL_THREAD  make the context thread fail to start (errno EAGAIN)
//   TOVRIK_PROBE_FAIL_SETUP   make the setup hook fail with this text
//   TOVRIK_PROBE_FAIL_CONTEXT make the context construction stop with this text
//   TOVRIK_PROBE_BARE         also give the page a bare script message handler,
//                             "bare", answered at once (the benchmarks' yardstick)
// When a web view's web process ends, the twin prints the report
// {"name":"web process ended"}, after the shell has seen to its page.
// Host commands it adds: "__probe_report" (see below), "__probe_exit",
// "__probe_overflow" (overflows the stack of the user-interface thread, or
// of a task-pool worker when `on` is "worker") and "__probe_read_file"
// (answers the text of the file at `path`, or null when there is none).
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/fatal.h"
#include "platform/result.h"
#include "platform/task_pool.h"
#include "src/commands/commands.h"
#include "src/lib/seams.h"
#include "tests/support/overflow.h"

namespace tovrik::lib::seams {
namespace {

// "__probe_report" prints its `data` as one line "PROBE <json>" on standard
// output; everything else goes to the program's own handler.
bool probe_handler(platform::Invoke& call) {
  if (call.command == "__probe_report") {
    const auto* body = std::get_if<platform::Arguments>(&call.body);
    std::string line = "PROBE " + (body && body->is_object() && body->contains("data") ? (*body)["data"].dump()
                                                                                       : std::string("null")) +
                       "\n";
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
    call.reply.resolve(nullptr);
    return true;
  }
  if (call.command == "__probe_exit") _exit(0);  // start-up benchmarks stop at the first script
  if (call.command == "__probe_read_file") {
    const auto* body = std::get_if<platform::Arguments>(&call.body);
    std::string path = body && body->is_object() ? body->value("path", "") : "";
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
      call.reply.resolve(nullptr);
    } else {
      std::stringstream text;
      text << in.rdbuf();
      call.reply.resolve(text.str());
    }
    return true;
  }
  if (call.command == "__probe_overflow") {
    const auto* body = std::get_if<platform::Arguments>(&call.body);
    if (body && body->is_object() && body->value("on", "") == "worker") {
      platform::spawn_detached([] { test_support::overflow(nullptr); }, [](const std::string&) {});
    } else {
      test_support::overflow(nullptr);
    }
    return true;
  }
  return commands::command_handler(call);
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The yardstick of the round-trip benchmark, on the program's own page: a
// WebKitGTK script message answered at once with a text of the greeting's size.
gboolean on_bare_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer =
      jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":\"Hello, Tovrik User! Welcome to Tovrik Desktop.\"}");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

gboolean add_bare_handler(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    GtkWidget* child = GTK_IS_BIN(w->data) ? gtk_bin_get_child(GTK_BIN(w->data)) : nullptr;
    if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) continue;
    WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(child));
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bare", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message), nullptr);
  }
  g_list_free(windows);
  return G_SOURCE_REMOVE;
}

// Runs after the shell's own handler, which was connected when the view was made.
void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
  std::string line = "PROBE {\"name\":\"web process ended\"}\n";
  (void)!::write(STDOUT_FILENO, line.data(), line.size());
}

gboolean watch_web_processes(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    GtkWidget* child = GTK_IS_BIN(w->data) ? gtk_bin_get_child(GTK_BIN(w->data)) : nullptr;
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
      g_signal_connect(child, "web-process-terminated", G_CALLBACK(on_web_process_ended), nullptr);
    }
  }
  g_list_free(windows);
  return G_SOURCE_REMOVE;
}

}  // namespace

int create_thread(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*), void* arg) {
  if (std::getenv("TOVRIK_PROBE_FAIL_THREAD") != nullptr) return EAGAIN;
  return pthread_create(thread, attr, entry, arg);
}

// Stops the way a failure inside the construction does, on the context thread.
platform::Context context_thread_entry(platform::EmbeddedAssetTable assets) {
  if (const char* failure = std::getenv("TOVRIK_PROBE_FAIL_CONTEXT")) platform::fatal_stop(failure);
  return context::context_thread_entry(std::move(assets));
}

void extend_builder(platform::Builder& builder) {
  builder.invoke_handler(&probe_handler);
  if (const char* script = std::getenv("TOVRIK_PROBE_SCRIPT")) {
    std::string helpers =
        "window.__probe = { report: function (data) {"
        " return window.__TOVRIK__.invoke('__probe_report', { data: data }); } };\n";
    builder.plugin(platform::Plugin{"probe", helpers + read_file(script), nullptr});
  }
  // After the windows exist (they are made at the loop's first, higher-priority idle).
  if (std::getenv("TOVRIK_PROBE_BARE") != nullptr) g_idle_add(&add_bare_handler, nullptr);
  g_idle_add(&watch_web_processes, nullptr);
  if (const char* failure = std::getenv("TOVRIK_PROBE_FAIL_SETUP")) {
    std::string text = failure;
    builder.setup([text](platform::App&) -> platform::Status { return platform::Error{text}; });
  }
}

}  // namespace tovrik::lib::seams
