import QtQuick
import QtQuick.Layouts
import Sorvel.Brand

// The title line above a result column, shown only while both columns are.
RowLayout {
    id: header

    required property string title
    required property string symbol
    required property color symbolColor
    required property string shortcut

    spacing: 5

    Image {
        source: Theme.symbol(header.symbol, header.symbolColor)
        sourceSize.width: 11
        sourceSize.height: 11
        Layout.preferredWidth: 11
        Layout.preferredHeight: 11
    }
    Text {
        text: header.title
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pointSize: Theme.points(11)
        font.weight: Font.Medium
    }
    Item {
        Layout.fillWidth: true
    }
    Text {
        text: header.shortcut
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pointSize: Theme.points(11)
    }
}
