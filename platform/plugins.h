#pragma once
// The four plug-ins the host registers. The access authority refuses all of
// their commands, so each is its name, its page script and a handler that
// no call reaches.
#include "platform/builder.h"

namespace tovrik::platform {

Plugin shell_plugin();
Plugin fs_plugin();
Plugin dialog_plugin();
Plugin store_plugin();

}  // namespace tovrik::platform
