# Who the program is, in one place: what the code (through the generated brand/Brand.h), the
# desktop entry, the icon files, the AppStream description and the Debian package call it.
# The mark and the icon are drawn by brand/AppInfo.cpp and brand/AppIcon.cpp.

# The name on the screen; a build may give another (the program then shows that one).
set(SORVEL_DISPLAY_NAME "소르벨" CACHE STRING "The program's display name")
# The name where Korean is not shown: the desktop entry's and the software centre's default.
set(SORVEL_NAME "Sorvel")
# The identifier: desktop-file id, icon name, preferences domain, log subsystem, D-Bus name.
set(SORVEL_APP_ID "com.tavrilo.app")
