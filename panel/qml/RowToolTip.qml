import QtQuick
import QtQuick.Templates as T

// The whole text of the row under the pointer, shown after a short rest.
T.ToolTip {
    id: tip

    required property QtObject theme
    readonly property real maximumWidth: 440

    width: Math.min(implicitWidth, maximumWidth)
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    margins: 6
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: tip.text
        font.family: tip.theme.fontFamily
        font.pointSize: tip.theme.points(11)
        color: tip.theme.primary
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: 24
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    background: Rectangle {
        radius: 4
        color: tip.theme.background
        border.width: 1
        border.color: tip.theme.alpha(tip.theme.primary, 0.18)
    }
}
