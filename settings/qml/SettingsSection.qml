import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Sorvel.Brand

// A titled group of rows on a faint rounded background.
ColumnLayout {
    id: section

    property string title
    default property alias rows: rowStack.data

    Layout.fillWidth: true
    spacing: 6

    Label {
        text: section.title
        font.pixelSize: Theme.headlineSize
        font.bold: true
        color: Theme.primary
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rowStack.implicitHeight
        radius: 10
        color: Theme.sectionFill

        ColumnLayout {
            id: rowStack
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 0
        }
    }
}
