pragma Singleton
import QtQuick

// The colours, type and picture sources every view of the program shares, one instance per
// engine. The panel gives its sizes in design points (one point is one logical pixel at the
// desktop's 96 dots per inch, see points()); the settings page gives them in pixels by role.
QtObject {
    readonly property SystemPalette palette: SystemPalette {
        colorGroup: SystemPalette.Active
    }

    readonly property color primary: palette.windowText
    readonly property color secondary: Qt.rgba(primary.r, primary.g, primary.b, 0.56)
    readonly property color accent: palette.highlight
    readonly property color orange: "#ff9500"
    // Actions that delete: the row menu's "삭제" and the settings' "지우기…".
    readonly property color destructive: "#d93025"
    readonly property color background: palette.window
    readonly property color divider: Qt.rgba(primary.r, primary.g, primary.b, 0.12)
    // Behind a group of rows of the settings page.
    readonly property color sectionFill: Qt.rgba(primary.r, primary.g, primary.b, 0.07)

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
