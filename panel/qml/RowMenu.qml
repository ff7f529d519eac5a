import QtQuick
import QtQuick.Templates as T
import Sorvel.Brand

// The menu of a row: a frame around the entries, which the template lays out, moves through
// with the arrow keys and closes on Escape or a press outside.
T.Menu {
    id: menu


    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 4
    margins: 0

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
    }

    background: Rectangle {
        implicitWidth: 200
        radius: 6
        color: Theme.background
        border.width: 1
        border.color: Theme.alpha(Theme.primary, 0.18)
    }
}
