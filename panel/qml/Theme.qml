import QtQuick

// The colours, fonts and picture sources every view of the panel shares, made once by
// HistoryView and handed down. Sizes are given in the panel's design points; one point is one
// logical pixel at the desktop's 96 dots per inch.
QtObject {
    id: theme

    property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }

    readonly property color primary: palette.windowText
    readonly property color secondary: Qt.rgba(primary.r, primary.g, primary.b, 0.56)
    readonly property color accent: palette.highlight
    readonly property color orange: "#ff9500"
    readonly property color background: palette.window
    readonly property color divider: Qt.rgba(primary.r, primary.g, primary.b, 0.12)
    readonly property color destructive: "#d93025"
    readonly property string fontFamily: "Noto Sans CJK KR"

    function points(size) {
        return size * 0.75
    }

    function alpha(color, opacity) {
        return Qt.rgba(color.r, color.g, color.b, opacity)
    }

    // A symbol of the panel (by its design name) tinted with the colour.
    function symbol(name, color) {
        return "image://symbol/" + name + "/" + color.toString().substring(1)
    }
}
