import QtQuick
import QtQuick.Layouts
import Sorvel.Brand

Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Theme.divider
}
