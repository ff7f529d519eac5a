pragma Singleton
import QtQuick
// For the module's own C++ types, which Qt 6.4 does not give its files by themselves.
import Sorvel.Brand

// The colours, type and picture sources every view of the program shares, one instance per
// engine. The panel gives its sizes in design points (one point is one logical pixel at the
// desktop's 96 dots per inch, see points()); the settings page gives them in pixels by role.
QtObject {
    // The desktop's scheme, light or dark, and its colours (brand/Appearance).
    readonly property bool dark: Appearance.dark
    readonly property color primary: Appearance.primary
    readonly property color secondary: Appearance.secondary
    readonly property color accent: Appearance.accent
    readonly property color orange: Appearance.orange
    // Actions that delete: the row menu's "삭제" and the settings' "지우기…".
    readonly property color destructive: Appearance.destructive
    readonly property color background: Appearance.background
    // Behind text fields, pickers and menus.
    readonly property color field: Appearance.field
    // The face of buttons and pickers.
    readonly property color button: Appearance.button
    readonly property color divider: Qt.rgba(primary.r, primary.g, primary.b, dark ? 0.16 : 0.12)
    // Behind a group of rows of the settings page.
    readonly property color sectionFill: Qt.rgba(primary.r, primary.g, primary.b, dark ? 0.06 : 0.05)
    // The selected row's fill.
    readonly property color selectedFill: Qt.rgba(accent.r, accent.g, accent.b, 0.28)

    readonly property string fontFamily: "Noto Sans CJK KR"

    // The settings page's type roles, in pixels.
    readonly property int bodySize: 13
    readonly property int headlineSize: 13
    readonly property int calloutSize: 12
    readonly property int title2Size: 17
    readonly property int title3Size: 15

    function points(size) {
        return size * 0.75
    }

    function alpha(color, opacity) {
        return Qt.rgba(color.r, color.g, color.b, opacity)
    }

    // A symbol of the panel (by its design name) tinted with the colour; served by the panel's
    // engine only.
    function symbol(name, color) {
        return "image://symbol/" + name + "/" + color.toString().substring(1)
    }
}
