import QtQuick
import Sorvel.Brand

// One history entry in a column: its shortcut number, kind symbol or thumbnail, a two-line
// preview and a line with where it came from and how long ago it was used.
Rectangle {
    id: row

    required property int index
    required property string itemId
    required property string kind
    required property string preview
    required property string detail
    required property string toolTip
    required property bool hasPlainText
    required property bool pinned
    required property string symbol
    required property string thumbnail
    // The preview with the search's matches marked; empty without a query or a match in it.
    required property string matchedPreview
    // The marked preview is laid out right after the keystroke's own work, before the frame is
    // drawn: styled text takes longer to lay out than plain text, and the search answers first.
    // Until then the row shows its plain preview, never an earlier entry's marks.
    property string shownMarkup: ""
    onMatchedPreviewChanged: {
        shownMarkup = ""
        if (matchedPreview !== "")
            markupTimer.restart()
    }

    Timer {
        id: markupTimer
        interval: 0
        onTriggered: row.shownMarkup = row.matchedPreview
    }
    property bool selected: false
    readonly property alias hovered: pointer.containsMouse
    readonly property point pointerPosition: Qt.point(pointer.mouseX, pointer.mouseY)

    signal activated(int rowIndex)
    // x and y: where in the row the menu was asked for.
    signal menuRequested(int rowIndex, real x, real y)

    // Anchors, not layouts: a layout sets its items' widths only when it is polished, so a row
    // just built would first measure its preview unwrapped, on one line, and grow afterwards,
    // after the list had already placed it (and scrolled to it) by the smaller height.
    implicitHeight: Math.max(icon.height, textBlock.height) + 12

    // For a screen reader: an item of its column's list named by its number, its text, its
    // source and its age ("1, 회의 일정 공유드립니다…, Thunderbird, 40초 전").
    Accessible.role: Accessible.ListItem
    Accessible.name: String(row.index + 1) + ", " + row.preview + ", " + row.detail.split(" · ").join(", ")
    Accessible.selectable: true
    Accessible.selected: row.selected
    Accessible.focusable: true
    radius: 7
    color: selected ? Theme.selectedFill : "transparent"

    Text {
        id: shortcutNumber
        objectName: "shortcutNumber"
        x: 8
        width: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.index < 9 ? String(row.index + 1) : ""
        horizontalAlignment: Text.AlignHCenter
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pointSize: Theme.points(11)
        font.weight: Font.Medium
    }

    Rectangle {
        id: icon
        anchors.left: shortcutNumber.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 5
        color: thumbnailImage.visible ? "transparent" : Theme.alpha(Theme.primary, 0.06)

        Image {
            objectName: "symbolImage"
            anchors.centerIn: parent
            visible: !thumbnailImage.visible
            source: Theme.symbol(row.symbol, Theme.secondary)
            sourceSize.width: 15
            sourceSize.height: 15
            width: 15
            height: 15
        }
        Image {
            id: thumbnailImage
            objectName: "thumbnailImage"
            anchors.fill: parent
            visible: row.thumbnail !== "" && status === Image.Ready
            source: row.thumbnail
            sourceSize.width: 34
            sourceSize.height: 34
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
        }
    }

    Item {
        id: textBlock
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: preview.implicitHeight + 3 + detail.implicitHeight

        Text {
            id: preview
            objectName: "preview"
            width: parent.width
            text: row.shownMarkup !== "" ? row.shownMarkup : row.preview
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pointSize: Theme.points(13)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: row.shownMarkup !== "" ? Text.StyledText : Text.PlainText
        }
        Text {
            id: detail
            objectName: "detail"
            y: preview.implicitHeight + 3
            width: parent.width
            text: row.detail
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pointSize: Theme.points(10.5)
            maximumLineCount: 1
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                row.menuRequested(row.index, mouse.x, mouse.y)
            else
                row.activated(row.index)
        }
    }
}
