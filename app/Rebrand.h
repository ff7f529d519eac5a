#pragma once

namespace platform {
class Platform;
}

// The move from the older program, Tavrilo, which had the same identifier: the preferences and
// the history folder carry over by themselves; what is left is to stop a copy of the old
// program that still runs, to renew the login item, and to offer once to put the old program
// in the Trash. On a system where Tavrilo never was, both find nothing and do nothing.
//
// Main thread only.
namespace Rebrand {

inline constexpr auto oldBundleName = "Tavrilo.app";
inline constexpr auto oldBundleFolder = "/Applications";

// Asks running copies of the old program to quit and waits up to waitMs for them, still
// handling events meanwhile. Runs before anything else is set up.
void quitOldApp(platform::Platform& platform, int waitMs = 5000);
// Once per user, right after start-up: renews the login item and offers to trash the old program.
void finish(platform::Platform& platform);

} // namespace Rebrand
