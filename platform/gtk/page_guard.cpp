#include "platform/gtk/page_guard.h"

#include <string>

#include "platform/serve.h"

namespace tovrik::platform::gtk {
namespace {

// A link followed with Ctrl, Shift, Alt or Super held, or with the middle
// (or any further) button, asks for a new window or tab, not for this page.
// On X11 a click carries neither the Super nor the Meta bit: the Meta key
// comes as Alt, and the engine does not report Super at all (the page then
// sees a plain click).
bool asks_for_another_window(WebKitNavigationAction* action) {
  constexpr guint modifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;
  return webkit_navigation_action_get_mouse_button(action) > 1 ||
         (webkit_navigation_action_get_modifiers(action) & modifiers) != 0;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // The engine does not say which frame navigates, so the rule holds for
      // every frame: the program's page has none of its own.
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri == nullptr || !is_own_address(uri) || asks_for_another_window(action)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// window.open and the like: no window is made.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

// GDK hands the wheel (X buttons 4 to 7) over as scroll events, so a press
// or release seen here beyond the third button is a side button or further.
// The engine would follow the link under the pointer as if clicked; the page
// uses none of them.
gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer) {
  return event->button > 3 ? GDK_EVENT_STOP : GDK_EVENT_PROPAGATE;
}

// The engine's own dialog is drawn over the page and holds the page's script
// until the user dismisses it; here each is answered at once, unseen. The
// dialog plug-in's page script routes the top frame's alert and confirm to
// the host before they get here; a frame, or prompt, does not.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      // Leave: a page does not keep the view from reloading or moving on.
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
    default:
      // An alert needs no answer; a prompt given no text answers null.
      break;
  }
  return TRUE;
}

// No print dialog, and so no file printed to.
gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

}  // namespace

void keep_on_own_page(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
}

void refuse_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

const gchar* const* own_page_patterns() {
  static const std::string pattern = std::string(kOrigin) + "/*";
  static const gchar* const patterns[] = {pattern.c_str(), nullptr};
  return patterns;
}

bool shows_own_page(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && is_own_address(uri);
}

}  // namespace tovrik::platform::gtk
