// The application shell on GTK 3 and WebKitGTK: builds the application from
// the builder and the context, creates the configured windows at the loop's
// first ready event, serves the page over the custom scheme and carries the
// page's calls to the host.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/builder.h"
#include "platform/dispatch.h"
#include "platform/fatal.h"
#include "platform/gtk/bridge_script.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/page_guard.h"
#include "platform/serve.h"
#include "platform/stack_guard.h"
#include "platform/task_pool.h"

namespace tovrik::platform {
namespace {

using gtk::GtkShellWindow;

// How many calls dropped unanswered one page may have held at once. Each
// costs WebKit's reply record, a few hundred bytes in this process and a
// pending promise in the page; no page of ours makes any such call.
constexpr size_t kHeldPerPage = 4096;

// Answers one page call. Answers may come from any thread; WebKit is only
// touched on the user-interface thread.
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

  void send(std::string text) {
    auto* answer = new Answer{reply_, context_, std::move(text)};
    reply_ = nullptr;
    context_ = nullptr;
    // Runs at once when called on the user-interface thread.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* a = static_cast<Answer*>(data);
          // JSON text holds no NUL byte: control characters are escaped.
          JSCValue* value = jsc_value_new_string(a->context, a->text.c_str());
          webkit_script_message_reply_return_value(a->reply, value);
          g_object_unref(value);
          return G_SOURCE_REMOVE;
        },
        answer,
        [](gpointer data) {
          auto* a = static_cast<Answer*>(data);
          webkit_script_message_reply_unref(a->reply);
          g_object_unref(a->context);
          delete a;
        });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

class GtkApplication final : public Application, public App {
 public:
  GtkApplication(Context context, std::vector<Plugin> plugins, InvokeHandler handler, SetupHook setup,
                 std::string key)
      : context_(std::move(context)),
        plugins_(std::move(plugins)),
        handler_(handler),
        setup_(std::move(setup)),
        key_(std::move(key)) {}

  [[noreturn]] void run() override {
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, &GtkApplication::first_ready, this, nullptr);
    start_task_pool();  // its threads are made now, so no call waits for them
    gtk_main();
    std::exit(exit_code_);
  }

  std::shared_ptr<Window> get_webview_window(std::string_view label) override {
    for (auto& w : windows_) {
      if (w->label() == label) return w;
    }
    return nullptr;
  }

 private:
  static gboolean first_ready(gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    for (const auto& record : app->context_.configuration.windowList) {
      if (!record.create) continue;
      if (auto created = app->create_window(record); !created) {
        fatal_stop("Failed to setup app: " + created.error().text);
      }
    }
    app->context_.assetProvider->setup(*app);
    SetupHook hook = std::move(app->setup_);
    app->setup_ = nullptr;
    if (hook) {
      if (auto status = hook(*app); !status) {
        fatal_stop("Failed to setup app: error encountered during setup hook: " + status.error().text);
      }
    }
    return G_SOURCE_REMOVE;
  }

  WebKitWebContext* web_context() {
    if (web_context_ != nullptr) return web_context_;
    // The web view keeps its profile and cache under the identifier.
    const std::string& id = context_.configuration.appIdentifier;
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
    g_mkdir_with_parents(data_dir, 0700);
    g_mkdir_with_parents(cache_dir, 0700);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
    g_free(data_dir);
    g_free(cache_dir);
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    std::string scheme(kSchemeName);
    webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), &GtkApplication::on_scheme_request, this,
                                           nullptr);
    gtk::refuse_downloads(web_context_);
    return web_context_;
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    ServedResponse served = serve_request(*app->context_.assetProvider, webkit_uri_scheme_request_get_uri(request));
    auto* body = new std::vector<uint8_t>(std::move(served.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer v) { delete static_cast<std::vector<uint8_t>*>(v); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // A long text is checked for the key on its first characters, read in the
  // host's own script context (no page script runs there), so that a large
  // message without the key is never copied out of JavaScript. A short one
  // is cheaper to copy whole. Whether the text has a character at index
  // 4096 says it is longer than that without reading its length into a
  // value of its own, which costs several times as much.
  static bool may_hold_key(JSCValue* text, const std::string& key) {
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

  static gboolean on_message(WebKitUserContentManager* ucm, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    if (!app->handlers_first_) {
      // JavaScriptCore installs fault handlers of its own, which run on the
      // faulting stack, when it first starts: that is when the first message
      // arrives. Put the overflow report back in front of them.
      put_stack_overflow_handler_first();
      app->handlers_first_ = true;
    }
    Page& page = app->page_of(ucm);
    std::optional<Result<BridgeMessage>> message;
    if (page.shows_own_address() && jsc_value_is_string(value) && may_hold_key(value, app->key_)) {
      gchar* text = jsc_value_to_string(value);
      message = read_bridge_message(text, app->key_);
      g_free(text);
    }
    if (!message) {
      page.hold_unanswered(reply);
      return TRUE;
    }
    Reply answer(std::make_unique<WebKitReplySink>(reply, jsc_value_get_context(value)));
    if (!*message) {
      answer.reject(message->error().text);
      return TRUE;
    }
    Invoke call{std::move(message->value().command), std::move(message->value().body), std::move(answer), page.id};
    dispatch(DispatchTable{&app->plugins_, app->handler_, &app->context_.accessAuthority, app->authority_lock_},
             std::move(call));
    return TRUE;
  }

  WebKitUserContentManager* content_manager() {
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    // Only the program's own documents get the bridge and the plug-ins' scripts.
    auto add = [&](const std::string& source) {
      WebKitUserScript* script =
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, gtk::own_page_patterns(), nullptr);
      webkit_user_content_manager_add_script(ucm, script);
      webkit_user_script_unref(script);
    };
    add(gtk::bridge_script(key_));
    for (const auto& plugin : plugins_) {
      if (!plugin.page_script.empty()) add(plugin.page_script);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, gtk::kBridgeHandler, nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + gtk::kBridgeHandler;
    g_signal_connect(ucm, signal.c_str(), G_CALLBACK(&GtkApplication::on_message), this);
    return ucm;
  }

  static std::string page_address(const WindowUrl& url) {
    if (url.kind != WindowUrl::Kind::App) return url.value;
    std::string path = url.value == "index.html" ? "" : url.value;
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    return std::string(kOrigin) + "/" + path;
  }

  Status create_window(const WindowSettings& record) {
    if (get_webview_window(record.label)) return Error{"a window labelled `" + record.label + "` already exists"};
    WebKitUserContentManager* ucm = content_manager();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context(),
                                              "user-content-manager", ucm, nullptr));
    g_object_unref(ucm);
    gtk::keep_on_own_page(view);
    if (record.userAgent) webkit_settings_set_user_agent(webkit_web_view_get_settings(view), record.userAgent->c_str());

    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, record.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(record.width), static_cast<int>(record.height));
    if (record.minWidth || record.minHeight) {
      GdkGeometry geometry{};
      geometry.min_width = static_cast<int>(record.minWidth.value_or(0));
      geometry.min_height = static_cast<int>(record.minHeight.value_or(0));
      gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(window, record.resizable);
    gtk_window_set_decorated(window, record.decorations);
    std::optional<GdkPoint> position;
    if (record.x && record.y) {
      position = GdkPoint{static_cast<int>(*record.x), static_cast<int>(*record.y)};
      gtk_window_move(window, position->x, position->y);
    }
    if (const auto& icon = context_.defaultWindowIcon) {
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                   static_cast<int>(icon->width), static_cast<int>(icon->height),
                                                   static_cast<int>(icon->width * 4), nullptr, nullptr);
      gtk_window_set_icon(window, pixbuf);
      g_object_unref(pixbuf);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_realize(GTK_WIDGET(window));

    watch_page(view);
    auto shell_window = std::make_shared<GtkShellWindow>(record.label, window, view, position);
    if (record.dragDropEnabled) shell_window->take_drops();
    g_signal_connect(window, "destroy", G_CALLBACK(&GtkApplication::on_window_destroyed), this);
    windows_.push_back(shell_window);
    ++open_windows_;

    webkit_web_view_load_uri(view, page_address(record.url).c_str());
    if (record.visible) return shell_window->show();
    return success();
  }

  // What one web view's current page has left with the shell: the calls
  // that it made and that were dropped unanswered, held so that their
  // promises never settle while it lives, and, under its id, the tasks
  // that its calls started. A new id is drawn for each page the view
  // shows; a page goes when the view commits another one or its web
  // process ends, and the page's script context goes with it.
  struct Page {
    GtkApplication* app;
    WebKitUserContentManager* ucm;
    WebKitWebView* view;  // none for a content manager of no view of ours
    std::uint64_t id;
    std::vector<WebKitScriptMessageReply*> held;

    // Whether the view shows the program's own page, which is what sent a
    // message.
    bool shows_own_address() const { return view != nullptr && gtk::shows_own_page(view); }

    // Holding the reply keeps the caller's promise unsettled, which is all
    // a caller without the key may learn. Past the bound the reply is not
    // held, and WebKit settles the promise with undefined as the signal
    // returns: the same for every dropped call, whatever it carried, and
    // what becomes of the held ones when their page goes. All it tells is
    // that the page has that many dropped calls already; letting the oldest
    // go instead would tell the same to an earlier call, and cost a release
    // for every call past the bound.
    void hold_unanswered(WebKitScriptMessageReply* reply) {
      if (held.size() < kHeldPerPage) held.push_back(webkit_script_message_reply_ref(reply));
    }

    // Releasing a held reply settles its promise in the page that was left,
    // whose scripts may still see it while that page is torn down; the
    // next page's calls all arrive after this, since the web process
    // reports the commit before it runs the next page's scripts.
    void gone() {
      std::vector<WebKitScriptMessageReply*> released;
      released.swap(held);
      for (auto* reply : released) webkit_script_message_reply_unref(reply);
      task_owner_gone(id);
      id = ++app->last_page_;
    }
  };

  void watch_page(WebKitWebView* view) {
    auto page = std::make_unique<Page>();
    page->app = this;
    page->ucm = webkit_web_view_get_user_content_manager(view);
    page->view = view;
    page->id = ++last_page_;
    // A page left for another is destroyed rather than kept for going back,
    // so that it is gone when the view commits the next one.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view), FALSE);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       if (event == WEBKIT_LOAD_COMMITTED) static_cast<Page*>(data)->gone();
                     }),
                     page.get());
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                       static_cast<Page*>(data)->gone();
                     }),
                     page.get());
    pages_.push_back(std::move(page));
  }

  Page& page_of(WebKitUserContentManager* ucm) {
    for (auto& page : pages_) {
      if (page->ucm == ucm) return *page;
    }
    // Each content manager is made for one view, which is watched as it is
    // made; one that is not still gets its bound.
    pages_.push_back(std::make_unique<Page>(Page{this, ucm, nullptr, ++last_page_, {}}));
    return *pages_.back();
  }

  static void on_window_destroyed(GtkWidget*, gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    if (--app->open_windows_ == 0) gtk_main_quit();
  }

  Context context_;
  std::mutex authority_lock_;  // taken for each access lookup
  std::vector<Plugin> plugins_;
  InvokeHandler handler_;
  SetupHook setup_;
  std::string key_;
  std::vector<std::shared_ptr<GtkShellWindow>> windows_;
  std::vector<std::unique_ptr<Page>> pages_;  // one for each web view, for as long as the shell runs
  std::uint64_t last_page_ = 0;
  WebKitWebContext* web_context_ = nullptr;
  int open_windows_ = 0;
  bool handlers_first_ = false;
  int exit_code_ = 0;
};

}  // namespace

Result<std::unique_ptr<Application>> Builder::build(Context context) && {
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display: GTK could not be initialised"};
  return std::unique_ptr<Application>(std::make_unique<GtkApplication>(
      std::move(context), std::move(plugins_), handler_, std::move(setup_), std::move(bridge_key_)));
}

}  // namespace tovrik::platform
