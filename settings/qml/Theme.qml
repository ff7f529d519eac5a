pragma Singleton
import QtQuick

// The roles the page names (body, headline, callout, title 2 and 3; secondary, orange, red),
// in one place.
QtObject {
    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }

    readonly property int bodySize: 13
    readonly property int headlineSize: 13
    readonly property int calloutSize: 12
    readonly property int title2Size: 17
    readonly property int title3Size: 15

    readonly property color text: palette.windowText
    readonly property color secondary: Qt.rgba(text.r, text.g, text.b, 0.55)
    readonly property color sectionFill: Qt.rgba(secondary.r, secondary.g, secondary.b, 0.07)
    readonly property color divider: Qt.rgba(text.r, text.g, text.b, 0.12)
    readonly property color background: palette.window
    readonly property color accent: palette.highlight
    readonly property color orange: "#ff9500"
    readonly property color red: "#e0352b"

    function alpha(color, opacity) {
        return Qt.rgba(color.r, color.g, color.b, opacity)
    }
}
