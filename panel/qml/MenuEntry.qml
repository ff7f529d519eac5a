import QtQuick
import QtQuick.Templates as T
import Sorvel.Brand

// One entry of the row menu. The panel draws its few controls itself on Qt Quick's templates:
// a control style would load its whole library of controls into a program that runs all day,
// about 5 MB resident for a text field, a menu, a button and a scroll bar.
T.MenuItem {
    id: entry

    property color textColor: Theme.primary

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    topPadding: 5
    bottomPadding: 5
    leftPadding: 12
    rightPadding: 12

    contentItem: Text {
        text: entry.text
        font: entry.font
        color: entry.enabled ? entry.textColor : Theme.alpha(entry.textColor, 0.38)
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 190
        implicitHeight: 24
        radius: 4
        color: entry.highlighted && entry.enabled ? Theme.selectedFill : "transparent"
    }
}
