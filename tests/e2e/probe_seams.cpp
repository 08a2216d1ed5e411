// The program's test twin: the same start-up with seams that let a test put
// a script into the page and hear from it. The variables below are read by
// this twin only, never by the program itself.
//   TOVRIK_PROBE_SCRIPT       file whose text runs in the page after the bridge
//   TOVRIK_PROBE_FAIL_THREAD  make the context thread fail to start (errno EAGAIN)
//   TOVRIK_PROBE_FAIL_SETUP   make the setup hook fail with this text
//   TOVRIK_PROBE_FAIL_CONTEXT make the context construction stop with this text
//   TOVRIK_PROBE_BARE         also give the page a bare script message handler,
//                             "bare", answered at once (the benchmarks' yardstick)
//   TOVRIK_PROBE_WATCH        report the web view's policy decisions and downloads
//                             (see watch_view below)
//   TOVRIK_PROBE_NO_DRAG_DROP the window record's dragDropEnabled set to false
//   TOVRIK_PROBE_LET_THROUGH  let the first navigation to this address past the
//                             shell's rule, and report the bridge key
//                             (see let_one_through below)
// When a web view's web process ends, the twin prints the report
// {"name":"web process ended","reason":...}, after the shell has seen to its
// page; the reason is "crashed", "exceeded the memory limit" or "ended by the
// program".
// Host commands it adds: "__probe_report" (see below), "__probe_exit",
// "__probe_overflow" (overflows the stack of the user-interface thread, or
// of a task-pool worker when `on` is "worker"), "__probe_download" (the
// web view downloads `uri` as the engine itself would, with no navigation),
// "__probe_read_file" (answers the text of the file at `path`, or null
// when there is none) and "__probe_end_web_process" (the program ends the
// web process of every view itself; the calling page gets no answer).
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
#include <vector>

#include "platform/fatal.h"
#include "platform/result.h"
#include "platform/task_pool.h"
#include "src/commands/commands.h"
#include "src/lib/seams.h"
#include "tests/support/overflow.h"

namespace tovrik::lib::seams {
namespace {

// The web views of the program's windows.
std::vector<WebKitWebView*> web_views() {
  std::vector<WebKitWebView*> views;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    GtkWidget* child = GTK_IS_BIN(w->data) ? gtk_bin_get_child(GTK_BIN(w->data)) : nullptr;
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) views.push_back(WEBKIT_WEB_VIEW(child));
  }
  g_list_free(windows);
  return views;
}

void download_in_views(const std::string& uri) {
  for (WebKitWebView* view : web_views()) g_object_unref(webkit_web_view_download_uri(view, uri.c_str()));
}

void end_web_processes() {
  for (WebKitWebView* view : web_views()) webkit_web_view_terminate_web_process(view);
}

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
  if (call.command == "__probe_end_web_process") {
    end_web_processes();
    return true;
  }
  if (call.command == "__probe_download") {
    const auto* body = std::get_if<platform::Arguments>(&call.body);
    if (body && body->is_object() && (*body)["uri"].is_string()) download_in_views((*body)["uri"].get<std::string>());
    call.reply.resolve(nullptr);
    return true;
  }
  return commands::command_handler(call);
}

void report_line(const platform::Json& data) {
  std::string line = "PROBE " + data.dump() + "\n";
  (void)!::write(STDOUT_FILENO, line.data(), line.size());
}

// Each policy decision of the web view is reported once its emission is
// over, with who made it: "shell" when a handler of the shell took it, or
// "engine" when the shell left it to the web view's own default. The emission
// hook runs before every handler; the twin's own handler, connected after
// the shell's, runs only when the shell's did not take the decision.
std::vector<platform::Json> g_decisions;

gboolean report_decisions(gpointer) {
  for (const auto& d : g_decisions) report_line(d);
  g_decisions.clear();
  return G_SOURCE_REMOVE;
}

gboolean on_decision_emitted(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 3) return TRUE;
  auto* decision = static_cast<WebKitPolicyDecision*>(g_value_get_object(&values[1]));
  auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]));
  platform::Json d = {{"name", "decision"}, {"decided_by", "shell"}};
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    d["type"] = "response";
    d["uri"] = webkit_uri_request_get_uri(
        webkit_response_policy_decision_get_request(WEBKIT_RESPONSE_POLICY_DECISION(decision)));
  } else {
    d["type"] = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? "new-window" : "navigation";
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    d["uri"] = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    d["button"] = webkit_navigation_action_get_mouse_button(action);
    d["modifiers"] = webkit_navigation_action_get_modifiers(action);
  }
  if (g_decisions.empty()) g_idle_add_full(G_PRIORITY_HIGH, &report_decisions, nullptr, nullptr);
  g_decisions.push_back(std::move(d));
  return TRUE;
}

gboolean on_decision_left_to_engine(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer) {
  if (!g_decisions.empty()) g_decisions.back()["decided_by"] = "engine";
  return FALSE;
}

// TOVRIK_PROBE_LET_THROUGH: the first navigation to this address is left to
// the engine, so that the layers behind the navigation rule (the scripts'
// allow list, the host's check of the page's address) meet a foreign page.
// Every handler of that one emission is blocked, the shell's among them, and
// unblocked once it is over; the watch's report of it says "engine".
std::string g_let_through;

// GLib matches handlers only by their function, closure or data: the shell's
// and the twin's are all connected with no data.
constexpr auto kEveryHandler = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);

gboolean unblock_decisions(gpointer view) {
  g_signal_handlers_unblock_matched(view, kEveryHandler, g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0,
                                    nullptr, nullptr, nullptr);
  g_object_unref(view);
  return G_SOURCE_REMOVE;
}

// Installed after the watch's hook, so the watch's report of this decision,
// if any, is the last one.
gboolean let_one_through(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer) {
  if (count < 3 || static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2])) !=
                       WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    return TRUE;
  }
  auto* decision = static_cast<WebKitPolicyDecision*>(g_value_get_object(&values[1]));
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (g_let_through != webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))) return TRUE;
  auto* view = static_cast<WebKitWebView*>(g_value_get_object(&values[0]));
  g_signal_handlers_block_matched(view, kEveryHandler, hint->signal_id, 0, nullptr, nullptr, nullptr);
  g_idle_add_full(G_PRIORITY_HIGH, &unblock_decisions, g_object_ref(view), nullptr);
  if (!g_decisions.empty()) g_decisions.back()["decided_by"] = "engine";
  return FALSE;  // once
}

gboolean let_through(gpointer) {
  g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, &let_one_through, nullptr,
                             nullptr);
  return G_SOURCE_REMOVE;
}

// Downloads: how each one ended ("failed" comes before "finished" when it
// did not succeed), and where it was to be written.
void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
  g_object_set_data_full(G_OBJECT(download), "probe-failed", g_strdup(error->message), g_free);
}

void on_download_finished(WebKitDownload* download, gpointer) {
  const auto* failed = static_cast<const gchar*>(g_object_get_data(G_OBJECT(download), "probe-failed"));
  const gchar* destination = webkit_download_get_destination(download);
  report_line({{"name", "download"},
               {"uri", webkit_uri_request_get_uri(webkit_download_get_request(download))},
               {"outcome", failed != nullptr ? "failed" : "finished"},
               {"error", failed != nullptr ? failed : ""},
               {"destination", destination != nullptr ? destination : ""}});
}

// An emission hook, so that it runs before the shell's own handler, which
// may end the download at once.
gboolean on_download_started(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  auto* download = static_cast<WebKitDownload*>(g_value_get_object(&values[1]));
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
  return TRUE;
}

gboolean watch_views(gpointer) {
  for (WebKitWebView* view : web_views()) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decision_left_to_engine), nullptr);
  }
  g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, &on_decision_emitted, nullptr,
                             nullptr);
  g_signal_add_emission_hook(g_signal_lookup("download-started", WEBKIT_TYPE_WEB_CONTEXT), 0, &on_download_started,
                             nullptr, nullptr);
  return G_SOURCE_REMOVE;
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
  for (WebKitWebView* view : web_views()) {
    WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bare", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message), nullptr);
  }
  return G_SOURCE_REMOVE;
}

// Runs after the shell's own handler, which was connected when the view was made.
void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded the memory limit"
                                                                         : "ended by the program";
  report_line({{"name", "web process ended"}, {"reason", why}});
}

gboolean watch_web_processes(gpointer) {
  for (WebKitWebView* view : web_views()) {
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_ended), nullptr);
  }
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
  platform::Context context = context::context_thread_entry(std::move(assets));
  if (std::getenv("TOVRIK_PROBE_NO_DRAG_DROP") != nullptr) {
    for (auto& window : context.configuration.windowList) window.dragDropEnabled = false;
  }
  return context;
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
  if (std::getenv("TOVRIK_PROBE_WATCH") != nullptr) g_idle_add(&watch_views, nullptr);
  if (const char* address = std::getenv("TOVRIK_PROBE_LET_THROUGH")) {
    // The foreign page gets the key from the test, to post a message as the
    // bridge would.
    g_let_through = address;
    report_line({{"name", "bridge key"}, {"key", builder.bridge_key()}});
    g_idle_add(&let_through, nullptr);  // after watch_views
  }
  g_idle_add(&watch_web_processes, nullptr);
  if (const char* failure = std::getenv("TOVRIK_PROBE_FAIL_SETUP")) {
    std::string text = failure;
    builder.setup([text](platform::App&) -> platform::Status { return platform::Error{text}; });
  }
}

}  // namespace tovrik::lib::seams
