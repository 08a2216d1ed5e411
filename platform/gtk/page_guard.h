#pragma once
// Keeps a web view on the program's own page. What the engine would do by
// itself with a foreign address, a request for a new window, a download, a
// mouse's side button, a script dialog or a print request (navigate there,
// reload in place, write into the Downloads folder, draw its own dialog over
// the page and hold the page's script until it is dismissed) is refused
// here; the page stays as it is and learns nothing.
//
// The rule stands in layers, each of which holds on its own:
// - navigation: only the own origin is loaded, in every frame
//   (keep_on_own_page);
// - new windows: none is opened (keep_on_own_page);
// - side buttons: mouse buttons beyond the third reach no page
//   (keep_on_own_page);
// - script dialogs and print: nothing is drawn, nothing waits
//   (keep_on_own_page);
// - downloads: none writes a file (refuse_downloads);
// - drops: a window that takes drops (GtkShellWindow::take_drops) answers
//   them itself, so a dropped link never reaches the view; one that does not
//   leaves them to the view, where the navigation layer refuses the link;
// - the scripts' allow list: the bridge and the plug-ins' page scripts are
//   injected only into documents of the own origin (own_page_patterns);
// - the host's address check: a message is heard only from a view that
//   shows the own origin (shows_own_page).
#include <webkit2/webkit2.h>

namespace tovrik::platform::gtk {

// Refuses, in every frame of the view: navigations to any address outside
// the own origin (script, link, form, redirect, dropped item), and links
// followed with a modifier key held or with another mouse button than the
// first; opens no new window. Takes every press and release of a mouse
// button beyond the third (the side buttons "back" and "forward", which the
// engine would follow as a plain click on the link under the pointer) before
// the view sees it; the wheel comes as scroll events and keeps scrolling.
// Answers every script dialog at once without drawing it: alert shows
// nothing, confirm and prompt answer as cancelled (false, null), and a page
// asking to be kept before it unloads is left all the same. Prints nothing.
// Everything else is left to the engine.
void keep_on_own_page(WebKitWebView* view);

// Cancels every download of the context as it starts, before any file is
// made.
void refuse_downloads(WebKitWebContext* context);

// The allow list for user scripts (webkit_user_script_new): every address of
// the own origin, null-terminated.
const gchar* const* own_page_patterns();

// Whether the view shows a document of the own origin: the only page whose
// messages the host hears. The engine does not tell which frame sent a
// message, but frames carry no bridge and no key, and the main frame never
// leaves the own origin.
bool shows_own_page(WebKitWebView* view);

}  // namespace tovrik::platform::gtk
