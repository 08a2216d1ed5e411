#pragma once
// What one web view's current page has left with the shell, for as long as
// the view lives: the page's id, which its calls carry, so that the tasks
// they started can be dropped when it goes; the calls without the key that
// it made, held unanswered; the entry of its bridge messages; and the page
// going, when the view commits another one or its web process ends. A page
// whose web process ended without the program asking is loaded again.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/invoke.h"

namespace tovrik::platform::gtk {

// Carries out a call that the page made with the key and that could be read;
// its `page` is the id of the page that made it. Called on the
// user-interface thread.
using PageCallHandler = std::function<void(Invoke call)>;

// Registers the bridge's message handler on the view's content manager and
// watches the view's pages until the view is finalized. `key` is this
// start's bridge key; `start_address` is what the view is loaded with when
// its web process ends while it shows no own address.
void watch_pages(WebKitWebView* view, std::string key, std::string start_address, PageCallHandler handle);

}  // namespace tovrik::platform::gtk
