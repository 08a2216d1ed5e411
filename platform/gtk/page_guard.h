#pragma once
// Keeps a web view on the program's own page. What the engine would do by
// itself with a foreign address, a request for a new window or a download
// (navigate there, reload in place, write into the Downloads folder) is
// refused here; the page stays as it is and learns nothing.
#include <webkit2/webkit2.h>

namespace tovrik::platform::gtk {

// Refuses, in every frame of the view: navigations to any address outside
// the own origin (script, link, form, redirect, dropped item), and links
// followed with a modifier key held or with another mouse button than the
// first; opens no new window. Everything else is left to the engine.
void keep_on_own_page(WebKitWebView* view);

// Cancels every download of the context as it starts, before any file is
// made.
void refuse_downloads(WebKitWebContext* context);

}  // namespace tovrik::platform::gtk
