#include "platform/gtk/page.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dispatch.h"
#include "platform/fatal.h"
#include "platform/gtk/bridge_script.h"
#include "platform/gtk/page_guard.h"
#include "platform/reload_rule.h"
#include "platform/stack_guard.h"
#include "platform/task_pool.h"

namespace tovrik::platform::gtk {
namespace {

// How many calls dropped unanswered one page may have held at once. Each
// costs WebKit's reply record, a few hundred bytes in this process and a
// pending promise in the page; no page of ours makes any such call.
constexpr size_t kHeldPerPage = 4096;

// The last id drawn, for the pages of every view: a task's owner names one
// page of the process. Only the user-interface thread draws ids.
std::uint64_t last_page_id = 0;

// Answers one page call. Answers may come from any thread; WebKit is only
// touched on the user-interface thread, inside its main loop: an answer
// given there is handed over at once, and one given on any other thread is
// queued on the loop. Once the loop has returned, what is queued never runs:
// the program is ending, and the pages that asked go with it.
class WebKitReplySink final : public ReplySink {
 public:
  WebKitReplySink(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

  ~WebKitReplySink() override {
    if (reply_ != nullptr) send(encode_error("the call was dropped without an answer"));
  }

  void resolve(Json value) override { send(encode_answer(value)); }
  void reject(std::string error) override { send(encode_error(error)); }

 private:
  struct Answer {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::string text;
  };

  static gboolean deliver(gpointer data) {
    auto* a = static_cast<Answer*>(data);
    // JSON text holds no NUL byte: control characters are escaped.
    JSCValue* value = jsc_value_new_string(a->context, a->text.c_str());
    webkit_script_message_reply_return_value(a->reply, value);
    g_object_unref(value);
    return G_SOURCE_REMOVE;
  }

  static void release(gpointer data) {
    auto* a = static_cast<Answer*>(data);
    webkit_script_message_reply_unref(a->reply);
    g_object_unref(a->context);
    delete a;
  }

  void send(std::string text) {
    auto* answer = new Answer{reply_, context_, std::move(text)};
    reply_ = nullptr;
    context_ = nullptr;
    // The thread that runs the loop owns the default context while the loop
    // runs, and no other thread does. Whoever merely finds the context free
    // may not take it: once the loop has returned, that would be a worker
    // touching WebKit while exit() runs its handlers. Nor is the
    // user-interface thread itself answered on outside the loop.
    if (g_main_context_is_owner(g_main_context_default())) {
      deliver(answer);
      release(answer);
      return;
    }
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &WebKitReplySink::deliver, answer, &WebKitReplySink::release);
    g_source_attach(source, nullptr);
    g_source_unref(source);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// A long text is checked for the key on its first characters, read in the
// host's own script context (no page script runs there), so that a large
// message without the key is never copied out of JavaScript. A short one
// is cheaper to copy whole. Whether the text has a character at index
// 4096 says it is longer than that without reading its length into a
// value of its own, which costs several times as much.
bool may_hold_key(JSCValue* text, const std::string& key) {
  if (!jsc_value_object_has_property(text, "4096")) return true;
  JSCValue* head = jsc_value_object_invoke_method(text, "slice", G_TYPE_INT, 0, G_TYPE_INT,
                                                  static_cast<int>(key.size()), G_TYPE_NONE);
  bool starts = false;
  if (head != nullptr && jsc_value_is_string(head)) {
    gchar* head_text = jsc_value_to_string(head);
    starts = keys_equal(head_text, key);
    g_free(head_text);
  }
  if (head != nullptr) g_object_unref(head);
  return starts;
}

WebProcessEnd how_it_ended(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return WebProcessEnd::exceeded_memory_limit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return WebProcessEnd::asked_for;
    default:
      return WebProcessEnd::crashed;
  }
}

// The calls that the view's current page made and that were dropped
// unanswered are held, so that their promises never settle while it lives;
// the tasks that its calls started are pushed under its id. A new id is
// drawn for each page the view shows; a page goes when the view commits
// another one or its web process ends, and the page's script context goes
// with it. Lives in the view's data, so it goes with the view.
class Page {
 public:
  Page(WebKitWebView* view, std::string key, std::string start_address, PageCallHandler handle)
      : view_(view),
        ucm_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view)))),
        key_(std::move(key)),
        start_address_(std::move(start_address)),
        handle_(std::move(handle)),
        id_(++last_page_id) {
    // A page left for another is destroyed rather than kept for going back,
    // so that it is gone when the view commits the next one.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view), FALSE);
    g_signal_connect(view, "load-changed", G_CALLBACK(&Page::on_load_changed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&Page::on_web_process_terminated), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm_, kBridgeHandler, nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
    message_handler_ = g_signal_connect(ucm_, signal.c_str(), G_CALLBACK(&Page::on_message), this);
  }

  // The view's own handlers went before this, with the view.
  ~Page() {
    g_signal_handler_disconnect(ucm_, message_handler_);
    g_object_unref(ucm_);
    for (auto* reply : held_) webkit_script_message_reply_unref(reply);
    task_owner_gone(id_);
  }

  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Page*>(self)->gone();
  }

  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* page = static_cast<Page*>(self);
    page->gone();
    page->load_again(how_it_ended(reason));
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self) {
    auto* page = static_cast<Page*>(self);
    static bool handlers_first = false;
    if (!handlers_first) {
      // JavaScriptCore installs fault handlers of its own, which run on the
      // faulting stack, when it first starts: that is when the first message
      // arrives. Put the overflow report back in front of them.
      put_stack_overflow_handler_first();
      handlers_first = true;
    }
    std::optional<Result<BridgeMessage>> message;
    if (page->shows_own_address() && jsc_value_is_string(value) && may_hold_key(value, page->key_)) {
      gchar* text = jsc_value_to_string(value);
      message = read_bridge_message(text, page->key_);
      g_free(text);
    }
    if (!message) {
      page->hold_unanswered(reply);
      return TRUE;
    }
    Reply answer(std::make_unique<WebKitReplySink>(reply, jsc_value_get_context(value)));
    if (!*message) {
      answer.reject(message->error().text);
      return TRUE;
    }
    page->handle_(
        Invoke{std::move(message->value().command), std::move(message->value().body), std::move(answer), page->id_});
    return TRUE;
  }

  // Whether the view shows the program's own page, the only one whose
  // messages the host hears (the own-page rule's address check).
  bool shows_own_address() const { return shows_own_page(view_); }

  // Holding the reply keeps the caller's promise unsettled, which is all
  // a caller without the key may learn. Past the bound the reply is not
  // held, and WebKit settles the promise with undefined as the signal
  // returns: the same for every dropped call, whatever it carried, and
  // what becomes of the held ones when their page goes. All it tells is
  // that the page has that many dropped calls already; letting the oldest
  // go instead would tell the same to an earlier call, and cost a release
  // for every call past the bound.
  void hold_unanswered(WebKitScriptMessageReply* reply) {
    if (held_.size() < kHeldPerPage) held_.push_back(webkit_script_message_reply_ref(reply));
  }

  // Releasing a held reply settles its promise in the page that was left,
  // whose scripts may still see it while that page is torn down; the
  // next page's calls all arrive after this, since the web process
  // reports the commit before it runs the next page's scripts.
  void gone() {
    std::vector<WebKitScriptMessageReply*> released;
    released.swap(held_);
    for (auto* reply : released) webkit_script_message_reply_unref(reply);
    task_owner_gone(id_);
    id_ = ++last_page_id;
  }

  // After its web process ends the view stays blank until something loads
  // it: the reload rule says whether the shell does.
  void load_again(WebProcessEnd how) {
    const auto now = std::chrono::steady_clock::now();
    const std::string address = shows_own_address() ? webkit_web_view_get_uri(view_) : start_address_;
    const AfterWebProcessEnd after = after_web_process_end(reloaded_at_, now, how, address);
    write_stderr(after.report);
    if (!after.reload) return;
    reloaded_at_ = now;
    webkit_web_view_load_uri(view_, address.c_str());
  }

  WebKitWebView* view_;
  WebKitUserContentManager* ucm_;  // held, so that the handler is disconnected from it
  gulong message_handler_ = 0;
  const std::string key_;
  const std::string start_address_;
  const PageCallHandler handle_;
  std::uint64_t id_;
  std::vector<WebKitScriptMessageReply*> held_;
  std::optional<std::chrono::steady_clock::time_point> reloaded_at_;  // when the shell last loaded the page again
};

}  // namespace

void watch_pages(WebKitWebView* view, std::string key, std::string start_address, PageCallHandler handle) {
  auto* page = new Page(view, std::move(key), std::move(start_address), std::move(handle));
  g_object_set_data_full(G_OBJECT(view), "tovrik-page", page, [](gpointer p) { delete static_cast<Page*>(p); });
}

}  // namespace tovrik::platform::gtk
