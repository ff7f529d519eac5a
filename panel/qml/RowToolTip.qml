import QtQuick
import QtQuick.Window
import Sorvel.Brand

// The text of the row under the pointer (its first 1,500 characters), shown after a short rest.
// A window of its own, as desktop tool tips are, so that a long text can reach past the panel;
// it never takes the keyboard. It stays on the row's screen, below the row or above it where
// there is more room, and a text taller than that room ends in an ellipsis.
Window {
    id: tip

    property string text
    readonly property bool opened: visible
    readonly property real maximumWidth: 560
    readonly property real padding: 6
    readonly property real screenMargin: 4
    // The most the text may take on the side of the row chosen by showFor().
    property real availableHeight: 0

    flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus | Qt.WindowTransparentForInput
    color: Theme.background
    transientParent: null
    width: Math.ceil(label.width + 2 * padding)
    height: Math.ceil(label.height + 2 * padding)

    // Shows the tip for a row of the panel.
    function showFor(row) {
        const screen = row.Screen
        const area = Qt.rect(screen.virtualX, screen.virtualY, screen.width, screen.height)
        const anchor = row.mapToGlobal(Math.min(24, row.width / 2), row.height + 2)
        const rowTop = row.mapToGlobal(0, 0).y - 2
        const below = area.y + area.height - screenMargin - anchor.y
        const above = rowTop - area.y - screenMargin
        const fullHeight = measure.implicitHeight + 2 * padding
        const downwards = fullHeight <= below || below >= above
        availableHeight = Math.max(0, (downwards ? below : above) - 2 * padding)
        x = Math.max(area.x + screenMargin, Math.min(anchor.x, area.x + area.width - screenMargin - width))
        y = downwards ? anchor.y : rowTop - height
        show()
    }

    function dismiss() {
        hide()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.alpha(Theme.primary, 0.18)
    }

    // The whole text laid out at the tip's width, to know how tall it would be.
    Text {
        id: measure
        visible: false
        width: label.width
        text: tip.text
        font: label.font
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        textFormat: Text.PlainText
    }

    Text {
        id: label
        objectName: "toolTipText"
        x: tip.padding
        y: tip.padding
        width: Math.min(implicitWidth, tip.maximumWidth - 2 * tip.padding)
        height: Math.min(measure.implicitHeight, tip.availableHeight)
        text: tip.text
        font.family: Theme.fontFamily
        font.pointSize: Theme.points(11)
        color: Theme.primary
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
