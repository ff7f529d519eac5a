import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvel.Brand
// For the module's own C++ types, which Qt 6.4 does not give its files by themselves.
import Sorvel.Panel

// The panel's content: the search row, the hints, one or two result columns and a line of key
// hints. Everything shown comes from the controller; the view keeps only the focus of the
// search field.
Item {
    id: root

    required property PanelController controller
    // False where no compositor draws the window's translucency (the window is then cut to its
    // rounded shape): translucent pixels would show darkened, so the panel is drawn opaque.
    property bool composited: true
    readonly property bool hasPinned: controller.hasPinned

    // The query is what the field shows, including a syllable the input method is still
    // composing: a Korean word must be found while it is half typed.
    function composedQuery() {
        return searchField.text.slice(0, searchField.cursorPosition) + searchField.preeditText
            + searchField.text.slice(searchField.cursorPosition)
    }

    function focusSearch() {
        searchField.forceActiveFocus()
    }

    Component.onCompleted: focusSearch()

    // (Qt 6.4 describes Qt.inputMethod as a plain QObject, without the reset() it has.)
    Connections {
        target: root.controller
        function onQueryChanged() {
            if (root.composedQuery() !== root.controller.query) {
                Qt.inputMethod.reset() // qmllint disable type
                searchField.text = root.controller.query
            }
        }
        function onFocusTokenChanged() {
            root.focusSearch()
            // Once more at the opening: an input method must not carry anything over.
            Qt.inputMethod.reset() // qmllint disable type
        }
    }

    Rectangle {
        id: background
        anchors.fill: parent
        readonly property real opacityOfBackground: root.composited ? 0.97 : 1
        radius: 12
        color: Theme.alpha(Theme.background, opacityOfBackground)
        border.width: 1
        border.color: root.composited ? Theme.alpha(Theme.primary, 0.16)
                                      : Qt.tint(Theme.background, Theme.alpha(Theme.primary, 0.16))
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.lighter(Theme.alpha(Theme.background, background.opacityOfBackground), 1.04) }
            GradientStop { position: 1.0; color: Theme.alpha(Theme.background, background.opacityOfBackground) }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        RowLayout {
            objectName: "searchRow"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 14
            Layout.bottomMargin: 10
            spacing: 8

            Image {
                source: Theme.symbol("magnifyingglass", Theme.secondary)
                sourceSize.width: 15
                sourceSize.height: 15
                Layout.preferredWidth: 15
                Layout.preferredHeight: 15
            }
            T.TextField {
                id: searchField
                objectName: "searchField"
                Layout.fillWidth: true
                // A screen reader hears the field's name and how many entries it finds.
                Accessible.name: "검색"
                Accessible.description: root.controller.resultCount + "개 항목"
                implicitHeight: contentHeight + topPadding + bottomPadding
                placeholderText: "검색"
                placeholderTextColor: Theme.secondary
                color: Theme.primary
                selectionColor: Theme.alpha(Theme.accent, 0.5)
                selectedTextColor: Theme.primary
                font.family: Theme.fontFamily
                font.pointSize: Theme.points(15)
                padding: 0
                verticalAlignment: TextInput.AlignVCenter
                selectByMouse: true
                onTextChanged: root.controller.query = root.composedQuery()
                onPreeditTextChanged: root.controller.query = root.composedQuery()

                Text {
                    objectName: "placeholder"
                    anchors.fill: parent
                    visible: searchField.length === 0 && searchField.preeditText === ""
                    text: searchField.placeholderText
                    color: searchField.placeholderTextColor
                    font: searchField.font
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
            Text {
                objectName: "resultCount"
                text: root.controller.resultCount + "개"
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pointSize: Theme.points(11)
            }
        }

        Text {
            objectName: "layoutHint"
            visible: root.controller.usedOtherLayout
            text: "한/영을 바꿔 찾은 결과입니다"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 8
            horizontalAlignment: Text.AlignLeft
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pointSize: Theme.points(11)
        }

        Rectangle {
            objectName: "pauseBanner"
            visible: root.controller.recordingPaused
            Layout.fillWidth: true
            implicitHeight: bannerRow.implicitHeight + 12
            color: Theme.alpha(Theme.orange, 0.12)

            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                spacing: 6

                Image {
                    source: Theme.symbol("pause.circle.fill", Theme.orange)
                    sourceSize.width: 13
                    sourceSize.height: 13
                    Layout.preferredWidth: 13
                    Layout.preferredHeight: 13
                }
                Text {
                    text: "기록을 멈춘 상태입니다"
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pointSize: Theme.points(12)
                }
                Item {
                    Layout.fillWidth: true
                }
                T.Button {
                    id: resumeButton
                    objectName: "resumeButton"
                    text: "다시 시작"
                    // Only while the banner is shown does a screen reader find the button.
                    Accessible.ignored: !root.controller.recordingPaused
                    font.family: Theme.fontFamily
                    font.pointSize: Theme.points(11)
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    topPadding: 3
                    bottomPadding: 3
                    leftPadding: 9
                    rightPadding: 9
                    focusPolicy: Qt.NoFocus
                    onClicked: root.controller.resumeRecording()

                    contentItem: Text {
                        text: resumeButton.text
                        font: resumeButton.font
                        color: Theme.primary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 5
                        color: Theme.alpha(Theme.primary, resumeButton.down ? 0.16 : resumeButton.hovered ? 0.11 : 0.07)
                        border.width: 1
                        border.color: Theme.alpha(Theme.primary, 0.2)
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.divider
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                ColumnHeader {
                    objectName: "recentHeader"
                    visible: root.hasPinned
                    title: "최근"
                    symbol: "clock"
                    symbolColor: Theme.secondary
                    shortcut: "Ctrl+1–9"
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.topMargin: 8
                    Layout.bottomMargin: 2
                }
                ClipColumn {
                    objectName: "recentColumn"
                    title: root.hasPinned ? "최근" : "기록"
                    controller: root.controller
                    column: 0
                    items: root.controller.recentItems
                    onMenuClosed: root.focusSearch()
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }

            Rectangle {
                visible: root.hasPinned
                Layout.fillHeight: true
                implicitWidth: 1
                color: Theme.divider
            }

            ColumnLayout {
                objectName: "pinnedPane"
                visible: root.hasPinned
                Layout.preferredWidth: 300
                Layout.maximumWidth: 300
                Layout.fillHeight: true
                spacing: 0

                ColumnHeader {
                    objectName: "pinnedHeader"
                    title: "고정"
                    symbol: "pin.fill"
                    symbolColor: Theme.accent
                    shortcut: "Alt+1–9"
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.topMargin: 8
                    Layout.bottomMargin: 2
                }
                ClipColumn {
                    objectName: "pinnedColumn"
                    title: "고정"
                    controller: root.controller
                    column: 1
                    items: root.controller.pinnedItems
                    onMenuClosed: root.focusSearch()
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.divider
        }

        Text {
            objectName: "footer"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 7
            Layout.bottomMargin: 7
            text: "Enter 붙여넣기   "
                + (root.controller.selectedIsImage ? "Shift+Enter 글자만" : "Shift+Enter 서식 없이")
                + (root.hasPinned ? "   ←→ 칸 이동   Ctrl+P 고정/해제   Ctrl+Backspace 삭제   Esc 닫기"
                                  : "   Ctrl+1–9 바로   Ctrl+P 고정   Ctrl+Backspace 삭제   Esc 닫기")
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pointSize: Theme.points(10.5)
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: Theme.points(10.5) * 0.8
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
