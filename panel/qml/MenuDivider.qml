import QtQuick
import QtQuick.Templates as T
import Sorvel.Brand

// The line between groups of the row menu.
T.MenuSeparator {
    id: divider


    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8

    contentItem: Rectangle {
        implicitWidth: 174
        implicitHeight: 1
        color: Theme.divider
    }
}
