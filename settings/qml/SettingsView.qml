import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
// For the pickers' arrow, drawn in the button text's colour.
import QtQuick.Controls.impl
import Sorvel.Brand
// For the module's own C++ types, which Qt 6.4 does not give its files by themselves.
import Sorvel.Settings

// The settings page: header, the permission banner while trust is off, and three sections.
// Every control shows the model's value and hands the user's choice to the model, then binds
// to the model again, so a refused or cancelled change springs back to what the model holds.
//
// The page is as tall as its content (implicitHeight); the window gives it that height where
// the screen has room, and less on a short screen (1366 × 768 with the banner), where the page
// then scrolls.
Flickable {
    id: scroller

    required property SettingsModel settings
    // One width for every picker of the page, so that their edges line up: the widest one's.
    readonly property real pickerWidth: Math.max(hotKeyPicker.implicitWidth, textPeriodPicker.implicitWidth,
                                                 imagePeriodPicker.implicitWidth, excludedButton.implicitWidth)

    width: 520
    implicitWidth: 520
    implicitHeight: page.implicitHeight
    contentWidth: width
    contentHeight: page.height
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ScrollBar.vertical: ScrollBar {
        objectName: "pageScrollBar"
        policy: scroller.contentHeight > scroller.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    Rectangle {
        // Behind the whole view, also below a page shorter than the window.
        parent: scroller
        z: -1
        anchors.fill: parent
        color: Theme.background
    }

    Pane {
        id: page

        width: scroller.width
        height: implicitHeight
        padding: 20
        font.pixelSize: Theme.bodySize
        background: Rectangle { color: Theme.background }
        // Every control of the page, and the menus they open, in the scheme's colours.
        palette.window: Theme.background
        palette.windowText: Theme.primary
        palette.base: Theme.field
        palette.alternateBase: Theme.field
        palette.text: Theme.primary
        palette.button: Theme.button
        palette.buttonText: Theme.primary
        palette.highlight: Theme.accent
        palette.highlightedText: Theme.dark ? "#101012" : "#ffffff"
        palette.placeholderText: Theme.secondary
        palette.toolTipBase: Theme.field
        palette.toolTipText: Theme.primary

        ColumnLayout {
            id: content
            width: page.availableWidth
            spacing: 18

            // Header
            RowLayout {
                spacing: 12
                Image {
                    source: "image://sorvel/appicon"
                    sourceSize.width: 88
                    sourceSize.height: 88
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    smooth: true
                }
                ColumnLayout {
                    spacing: 2
                    Label {
                        text: scroller.settings.appName
                        font.pixelSize: Theme.title2Size
                        font.bold: true
                        color: Theme.primary
                    }
                    Label {
                        text: "복사한 것을 한데 담아 두고 다시 꺼내 씁니다."
                        color: Theme.secondary
                    }
                }
            }

            // Permission banner
            Rectangle {
                objectName: "permissionBanner"
                visible: !scroller.settings.trusted
                Layout.fillWidth: true
                implicitHeight: banner.implicitHeight + 24
                radius: 8
                color: Theme.alpha(Theme.orange, 0.12)

                RowLayout {
                    id: banner
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10

                    Label {
                        text: "\u26A0\uFE0E"
                        color: Theme.orange
                        font.pixelSize: Theme.title3Size
                    }
                    ColumnLayout {
                        spacing: 2
                        Label {
                            text: "손쉬운 사용 권한이 꺼져 있습니다"
                            font.pixelSize: Theme.headlineSize
                            font.bold: true
                            color: Theme.primary
                        }
                        Label {
                            text: "켜야 고른 항목이 바로 붙여넣어지고,\n파일 관리자에 이미지를 저장할 수 있습니다."
                            font.pixelSize: Theme.calloutSize
                            color: Theme.secondary
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        text: "권한 켜기"
                        onClicked: scroller.settings.grantAccessibility()
                    }
                }
            }

            SettingsSection {
                title: "클립보드 기록"

                SettingsRow {
                    title: "기록 창 열기"
                    subtitle: "어느 앱에서든 누르면 기록 창이 열립니다."
                    ComboBox {
                        id: hotKeyPicker
                        objectName: "hotKeyPicker"
                        width: scroller.pickerWidth
                        Accessible.name: "기록 창 열기"
                        model: scroller.settings.shortcut.hotKeyTitles
                        currentIndex: scroller.settings.shortcut.hotKeyIndex
                        implicitContentWidthPolicy: ComboBox.WidestText
                        onActivated: index => {
                            scroller.settings.shortcut.chooseHotKey(index)
                            currentIndex = Qt.binding(() => scroller.settings.shortcut.hotKeyIndex)
                        }
                    }
                }
                Label {
                    objectName: "shortcutAdvice"
                    visible: scroller.settings.shortcut.shortcutAdvice.length > 0
                    text: scroller.settings.shortcut.shortcutAdvice
                    font.pixelSize: Theme.calloutSize
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                }
                RowLayout {
                    visible: scroller.settings.shortcut.canAddDesktopShortcut
                    spacing: 10
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                    Button {
                        objectName: "addDesktopShortcut"
                        text: "GNOME 단축키에 추가"
                        onClicked: scroller.settings.shortcut.addDesktopShortcut()
                    }
                    Label {
                        objectName: "desktopShortcutMessage"
                        text: scroller.settings.shortcut.desktopShortcutMessage
                        font.pixelSize: Theme.calloutSize
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                    }
                }
                Label {
                    objectName: "hotKeyMessage"
                    visible: scroller.settings.shortcut.hotKeyMessage.length > 0
                    text: scroller.settings.shortcut.hotKeyMessage
                    font.pixelSize: Theme.calloutSize
                    color: Theme.orange
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                }
                Divider {}
                SettingsRow {
                    title: "글과 파일 보관 기간"
                    subtitle: "마지막으로 쓴 날부터 셉니다.\n고정한 항목은 지우지 않습니다."
                    ComboBox {
                        id: textPeriodPicker
                        objectName: "textPeriodPicker"
                        width: scroller.pickerWidth
                        Accessible.name: "글과 파일 보관 기간"
                        model: scroller.settings.retention.periodLabels
                        currentIndex: scroller.settings.retention.textPeriodIndex
                        implicitContentWidthPolicy: ComboBox.WidestText
                        onActivated: index => {
                            scroller.settings.retention.chooseTextPeriod(index)
                            currentIndex = Qt.binding(() => scroller.settings.retention.textPeriodIndex)
                        }
                    }
                }
                Divider {}
                SettingsRow {
                    title: "이미지 보관 기간"
                    subtitle: "이미지 속 글자도 검색할 수 있습니다."
                    ComboBox {
                        id: imagePeriodPicker
                        objectName: "imagePeriodPicker"
                        width: scroller.pickerWidth
                        Accessible.name: "이미지 보관 기간"
                        model: scroller.settings.retention.periodLabels
                        currentIndex: scroller.settings.retention.imagePeriodIndex
                        implicitContentWidthPolicy: ComboBox.WidestText
                        onActivated: index => {
                            scroller.settings.retention.chooseImagePeriod(index)
                            currentIndex = Qt.binding(() => scroller.settings.retention.imagePeriodIndex)
                        }
                    }
                }
                Divider {}
                SettingsRow {
                    title: "기록하지 않을 앱"
                    subtitle: scroller.settings.excludedApps.count === 0 ? "모든 앱에서 복사한 것을 담습니다."
                                                                          : scroller.settings.excludedApps.summary
                    Button {
                        id: excludedButton
                        objectName: "excludedAppsButton"
                        width: scroller.pickerWidth
                        Accessible.name: "기록하지 않을 앱"
                        Accessible.description: text
                        text: scroller.settings.excludedApps.count === 0 ? "없음" : scroller.settings.excludedApps.count + "개"
                        // Drawn as the pickers above it are, since it opens a pull-down too: the
                        // label at their text's left edge and their arrow at the right.
                        padding: hotKeyPicker.padding
                        // A picker's text field starts its text 4 px in from the picker's edge.
                        leftPadding: 4
                        rightPadding: hotKeyPicker.rightPadding
                        contentItem: Text {
                            text: excludedButton.text
                            font: excludedButton.font
                            color: excludedButton.palette.buttonText
                            horizontalAlignment: Text.AlignLeft
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                        indicator: ColorImage {
                            x: excludedButton.width - width - excludedButton.padding
                            y: excludedButton.topPadding + (excludedButton.availableHeight - height) / 2
                            width: hotKeyPicker.indicator.width
                            source: "qrc:/qt-project.org/imports/QtQuick/Controls/Fusion/images/arrow.png"
                            color: excludedButton.palette.buttonText
                            fillMode: Image.Pad
                        }
                        onClicked: {
                            // Filled before it opens, so that it takes the width of its widest
                            // item: filled while opening, it would keep the width of the last
                            // list and cut a longer name's action word.
                            excludedMenu.rebuild()
                            excludedMenu.popup(excludedButton, 0, excludedButton.height)
                        }

                        // Filled afresh on every opening, so that it holds exactly the list of
                        // the moment: one item per application, a separator only when there is
                        // one, and the item that adds more.
                        Menu {
                            id: excludedMenu
                            objectName: "excludedAppsMenu"
                            property real widestItem: 0
                            readonly property real menuMargin: 8
                            width: Math.max(implicitWidth, widestItem + leftPadding + rightPadding)
                            margins: menuMargin

                            FontMetrics {
                                id: menuMetrics
                            }

                            function rebuild() {
                                while (count > 0)
                                    takeItem(0).destroy()
                                const apps = scroller.settings.excludedApps
                                // The widest an item can be with the menu inside the window; a
                                // longer name gives up its middle, never its action word.
                                const room = scroller.width - 2 * menuMargin - leftPadding - rightPadding
                                for (let i = 0; i < apps.count; ++i) {
                                    const app = apps.get(i)
                                    const item = removeItemComponent.createObject(null, {
                                        text: app.name + " 빼기", identifier: app.identifier, apps: apps })
                                    addItem(item)
                                    if (item.implicitWidth > room) {
                                        menuMetrics.font = item.font
                                        const nameRoom = menuMetrics.advanceWidth(app.name) - (item.implicitWidth - room)
                                        item.text = menuMetrics.elidedText(app.name, Qt.ElideMiddle, Math.max(nameRoom, 40))
                                            + " 빼기"
                                    }
                                }
                                if (apps.count > 0)
                                    addItem(separatorComponent.createObject(null))
                                addItem(addItemComponent.createObject(null, { apps: apps }))
                                let widest = 0
                                for (let j = 0; j < count; ++j)
                                    widest = Math.max(widest, itemAt(j).implicitWidth)
                                widestItem = widest
                            }
                        }
                        // Each item is handed the model it acts on.
                        Component {
                            id: removeItemComponent
                            MenuItem {
                                required property ExcludedAppsModel apps
                                required property string identifier
                                onTriggered: apps.remove(identifier)
                            }
                        }
                        Component {
                            id: separatorComponent
                            MenuSeparator {}
                        }
                        Component {
                            id: addItemComponent
                            MenuItem {
                                required property ExcludedAppsModel apps
                                text: "앱 추가…"
                                onTriggered: apps.add()
                            }
                        }
                    }
                }
                Label {
                    objectName: "frontApplicationUnknown"
                    visible: !scroller.settings.excludedApps.frontApplicationKnown
                    text: "이 세션에서는 앞에 있는 앱을 알 수 없어, 제외한 앱에서 복사한 것도 알아보지 못하고 기록합니다. 비밀번호처럼 감춰진 복사는 여전히 기록하지 않습니다."
                    font.pixelSize: Theme.calloutSize
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                }
            }

            SettingsSection {
                title: "편의 기능"

                SettingsRow {
                    title: "파일 관리자에 이미지 파일로 저장"
                    subtitle: "이미지를 복사하고 폴더에서 Ctrl + V를 누르면\nPNG 파일로 저장됩니다."
                    SettingsSwitch {
                        objectName: "finderPasteSwitch"
                        Accessible.name: "파일 관리자에 이미지 파일로 저장"
                        checked: scroller.settings.convenience.finderPaste
                        onToggled: {
                            scroller.settings.convenience.setFinderPaste(checked)
                            checked = Qt.binding(() => scroller.settings.convenience.finderPaste)
                        }
                    }
                }
                Divider {}
                SettingsRow {
                    title: "로그인할 때 자동 실행"
                    subtitle: "컴퓨터를 켜면 " + scroller.settings.appName + "이 저절로 켜집니다."
                    SettingsSwitch {
                        objectName: "launchAtLoginSwitch"
                        Accessible.name: "로그인할 때 자동 실행"
                        checked: scroller.settings.convenience.launchAtLogin
                        onToggled: {
                            scroller.settings.convenience.setLaunchAtLogin(checked)
                            checked = Qt.binding(() => scroller.settings.convenience.launchAtLogin)
                        }
                    }
                }
            }

            SettingsSection {
                title: "저장된 기록"

                SettingsRow {
                    title: "기록 폴더"
                    subtitle: "이 컴퓨터에만 저장됩니다. 지금 " + scroller.settings.storage.usage + "입니다."
                    Button {
                        text: "폴더 열기"
                        onClicked: scroller.settings.storage.openHistoryFolder()
                    }
                }
                Divider {}
                SettingsRow {
                    title: "기록 지우기"
                    subtitle: "고정한 항목은 남습니다."
                    Button {
                        objectName: "clearHistoryButton"
                        text: "지우기…"
                        palette.buttonText: Theme.destructive
                        onClicked: scroller.settings.storage.clearHistory()
                    }
                }
            }
        }
    }
}
