import QtQuick
import QtQuick.Layouts

// The title line above a result column, shown only while both columns are.
RowLayout {
    id: header

    required property QtObject theme
    required property string title
    required property string symbol
    required property color symbolColor
    required property string shortcut

    spacing: 5

    Image {
        source: header.theme.symbol(header.symbol, header.symbolColor)
        sourceSize: Qt.size(11, 11)
        Layout.preferredWidth: 11
        Layout.preferredHeight: 11
    }
    Text {
        text: header.title
        color: header.theme.secondary
        font.family: header.theme.fontFamily
        font.pointSize: header.theme.points(11)
        font.weight: Font.Medium
    }
    Item {
        Layout.fillWidth: true
    }
    Text {
        text: header.shortcut
        color: header.theme.secondary
        font.family: header.theme.fontFamily
        font.pointSize: header.theme.points(11)
    }
}
