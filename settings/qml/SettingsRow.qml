import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Sorvel.Brand

// One row of a section: title and subtitle on the left, the control at its own size on the right.
RowLayout {
    id: row

    property string title
    property string subtitle
    default property alias control: controlSlot.data

    Layout.fillWidth: true
    Layout.topMargin: 10
    Layout.bottomMargin: 10
    spacing: 8

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        Label {
            text: row.title
            font.pixelSize: Theme.headlineSize
            font.bold: true
            color: Theme.primary
        }
        Label {
            Layout.fillWidth: true
            text: row.subtitle
            font.pixelSize: Theme.calloutSize
            color: Theme.secondary
            wrapMode: Text.Wrap
            visible: text.length > 0
        }
    }

    Item {
        id: controlSlot
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
    }
}
