// The application shell on GTK 3 and WebKitGTK: builds the application from
// the builder and the context, creates the configured windows at the loop's
// first ready event, serves the page over the custom scheme and hands the
// calls that each window's page makes (platform/gtk/page.h) to the host.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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
#include "platform/gtk/page.h"
#include "platform/gtk/page_guard.h"
#include "platform/serve.h"
#include "platform/task_pool.h"

namespace tovrik::platform {
namespace {

using gtk::GtkShellWindow;

// Implements both the runnable Application and the App that the asset provider and the setup hook
// receive. run starts the GTK loop. first_ready then creates the windows. Each window's "destroy"
// signal counts open_windows_ down, and when it reaches zero the loop ends and run exits the
// process.
class GtkApplication final : public Application, public App {
 public:
  GtkApplication(Context context, std::vector<Plugin> plugins, InvokeHandler handler, SetupHook setup,
                 std::string key)
      : context_(std::move(context)),
        plugins_(std::move(plugins)),
        handler_(handler),
        setup_(std::move(setup)),
        key_(std::move(key)) {}

  // Never returns. The high-priority idle source makes first_ready the loop's first work, and
  // std::exit follows as soon as gtk_main returns.
  [[noreturn]] void run() override {
    // The raw this pointer given to the idle source stays valid, because run never returns while
    // the loop can still call it.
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
  // Creates the windows marked create, in list order, and any failure ends the process through
  // fatal_stop. Only after that do the asset provider and the hook run, so both can find those
  // windows through get_webview_window. Returning G_SOURCE_REMOVE makes this run once.
  static gboolean first_ready(gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    for (const auto& record : app->context_.configuration.windowList) {
      if (!record.create) continue;
      if (auto created = app->create_window(record); !created) {
        fatal_stop("Failed to setup app: " + created.error().text);
      }
    }
    app->context_.assetProvider->setup(*app);
    // The hook is moved out and the member is cleared, because a moved-from std::function is left
    // in an unspecified state.
    SetupHook hook = std::move(app->setup_);
    app->setup_ = nullptr;
    if (hook) {
      if (auto status = hook(*app); !status) {
        fatal_stop("Failed to setup app: error encountered during setup hook: " + status.error().text);
      }
    }
    return G_SOURCE_REMOVE;
  }

  // Built lazily on the first window and then shared by every window. The scheme handler is
  // therefore registered only once. Data and cache go under the user directories joined with the
  // identifier, for example <user data dir>/<identifier>, created with mode 0700.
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
    // The web context keeps its own reference to the data manager, so the local one is dropped
    // here.
    g_object_unref(data);
    std::string scheme(kSchemeName);
    webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), &GtkApplication::on_scheme_request, this,
                                           nullptr);
    gtk::refuse_downloads(web_context_);
    return web_context_;
  }

  // Answers every request synchronously. The body vector is moved to the heap and wrapped by
  // GBytes without a copy, and the free function deletes it when the last reference goes. The
  // three unrefs at the end release only this function's references, since the response and the
  // stream hold their own.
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

  // A new manager is made for each window and returned with one reference, which create_window
  // drops once the web view holds it. Each script goes into the top frame only, at document start,
  // and only on pages matching own_page_patterns.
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
    return ucm;
  }

  // Addresses of any kind other than App pass through unchanged. For App addresses, "index.html"
  // maps to the root and leading slashes are stripped. For example, "/docs/a.html" becomes kOrigin
  // + "/docs/a.html", and "index.html" becomes kOrigin + "/".
  static std::string page_address(const WindowUrl& url) {
    if (url.kind != WindowUrl::Kind::App) return url.value;
    std::string path = url.value == "index.html" ? "" : url.value;
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    return std::string(kOrigin) + "/" + path;
  }

  Status create_window(const WindowSettings& record) {
    // The duplicate label is checked before any widget or web view is made, so a refused record
    // leaves nothing behind.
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
    // When only one minimum is given, the other becomes 0.
    if (record.minWidth || record.minHeight) {
      GdkGeometry geometry{};
      geometry.min_width = static_cast<int>(record.minWidth.value_or(0));
      geometry.min_height = static_cast<int>(record.minHeight.value_or(0));
      gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(window, record.resizable);
    gtk_window_set_decorated(window, record.decorations);
    std::optional<GdkPoint> position;
    // A position is applied only when both x and y are set. It is also handed to the shell window.
    if (record.x && record.y) {
      position = GdkPoint{static_cast<int>(*record.x), static_cast<int>(*record.y)};
      gtk_window_move(window, position->x, position->y);
    }
    if (const auto& icon = context_.defaultWindowIcon) {
      // The pixbuf borrows the icon's pixels without copying them, since no destroy function is
      // given. Rows hold 4 bytes per RGBA pixel, so a 32-pixel-wide icon has a 128-byte stride.
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                   static_cast<int>(icon->width), static_cast<int>(icon->height),
                                                   static_cast<int>(icon->width * 4), nullptr, nullptr);
      gtk_window_set_icon(window, pixbuf);
      g_object_unref(pixbuf);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_realize(GTK_WIDGET(window));

    // Page calls are watched before the first load, so the first page's calls already reach
    // dispatch. The table gives no channel store, so a channel data fetch is rejected with
    // "channel <id> not found".
    gtk::watch_pages(view, key_, page_address(record.url), [this](Invoke call) {
      dispatch(DispatchTable{&plugins_, handler_, &context_.accessAuthority, authority_lock_}, std::move(call));
    });
    auto shell_window = std::make_shared<GtkShellWindow>(record.label, window, view, position);
    if (record.dragDropEnabled) shell_window->take_drops();
    g_signal_connect(window, "destroy", G_CALLBACK(&GtkApplication::on_window_destroyed), this);
    windows_.push_back(shell_window);
    ++open_windows_;

    webkit_web_view_load_uri(view, page_address(record.url).c_str());
    // If showing the window fails, the window stays listed and counted. The error goes back to
    // first_ready, which then stops the process.
    if (record.visible) return shell_window->show();
    return success();
  }

  // gtk_main_quit makes gtk_main return in run, which then exits with exit_code_.
  static void on_window_destroyed(GtkWidget*, gpointer self) {
    auto* app = static_cast<GtkApplication*>(self);
    if (--app->open_windows_ == 0) gtk_main_quit();
  }

  Context context_;
  // One lock shared by every window, since each DispatchTable holds it by reference.
  std::mutex authority_lock_;  // taken for each access lookup
  std::vector<Plugin> plugins_;
  InvokeHandler handler_;
  SetupHook setup_;
  std::string key_;
  std::vector<std::shared_ptr<GtkShellWindow>> windows_;
  WebKitWebContext* web_context_ = nullptr;
  int open_windows_ = 0;
  int exit_code_ = 0;
};

}  // namespace

// Consumes the builder. Without a display, no application is made and an error is returned
// instead. The plug-ins, the setup hook and the key are moved, while the handler is copied.
Result<std::unique_ptr<Application>> Builder::build(Context context) && {
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display: GTK could not be initialised"};
  return std::unique_ptr<Application>(std::make_unique<GtkApplication>(
      std::move(context), std::move(plugins_), handler_, std::move(setup_), std::move(bridge_key_)));
}

}  // namespace tovrik::platform
