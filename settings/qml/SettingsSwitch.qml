import QtQuick
import QtQuick.Templates as T
import Sorvel.Brand

// An on/off switch drawn as the panel draws its controls: a rounded track in the text colour
// at a low opacity with a thin border, filled with the accent colour when on, and a round knob
// that slides to the side it is on. It shows checked as bound and reports the user's flip
// through toggled, like any switch.
T.Switch {
    id: control

    implicitWidth: 38
    implicitHeight: 22
    padding: 0
    focusPolicy: Qt.StrongFocus

    indicator: Rectangle {
        objectName: "track"
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? Theme.accent
                               : Theme.alpha(Theme.primary, control.down ? 0.2 : control.hovered ? 0.14 : 0.1)
        border.width: 1
        border.color: control.checked ? Qt.darker(Theme.accent, 1.15) : Theme.alpha(Theme.primary, 0.2)

        Behavior on color { ColorAnimation { duration: 120 } }

        Rectangle {
            objectName: "knob"
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "#ffffff"
            border.width: 1
            border.color: Theme.alpha("#000000", 0.18)

            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }

        // The keyboard focus, as a ring around the track.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: Theme.alpha(Theme.accent, 0.5)
            visible: control.visualFocus
        }
    }
    contentItem: Item {}
}
