#pragma once
// The settings dialog as a Win32 window, made from the dialog's layout; its
// handlers are the form's (SettingsForm).
#include "platform/Platform.h"

namespace halvorine {

// Shows the dialog, modeless and without an owner; false when it could not
// be made. The message loop ends when it closes.
bool ShowSettingsForm(platform::Platform& platform);

}  // namespace halvorine
