import QtQuick
import QtQuick.Controls.Fusion

// One result column: a list that builds only the rows scrolled into view and at most the
// controller's row limit of them, an empty state, the row menu, and scrolling that follows the
// selection.
Item {
    id: clipColumn

    required property var controller
    required property QtObject theme
    required property int column
    required property var items // ClipListModel

    readonly property bool holdsSelection: controller.column === column

    // The row menu closed: the keyboard goes back to the search field.
    signal menuClosed()

    function scrollToSelection() {
        const row = controller.selection
        if (holdsSelection && row >= 0 && row < list.count)
            list.positionViewAtIndex(row, ListView.Contain)
    }

    function openMenu(row, x, y) {
        menu.itemId = row.itemId
        menu.kind = row.kind
        menu.pinned = row.pinned
        menu.hasPlainText = row.hasPlainText
        menu.popup(row, x, y)
    }

    Connections {
        target: clipColumn.controller
        function onSelectionChanged() {
            clipColumn.scrollToSelection()
        }
        function onColumnChanged() {
            clipColumn.scrollToSelection()
        }
        function onFocusTokenChanged() {
            list.positionViewAtBeginning()
        }
        // Rows are updated in place, so a new query starts the view from the top explicitly.
        function onQueryChanged() {
            list.positionViewAtBeginning()
        }
    }

    Column {
        objectName: "emptyState"
        visible: clipColumn.items.count === 0
        anchors.centerIn: parent
        width: parent.width - 28
        spacing: 8

        Image {
            objectName: "emptyMark"
            anchors.horizontalCenter: parent.horizontalCenter
            source: clipColumn.theme.symbol("mark", clipColumn.theme.secondary)
            sourceSize: Qt.size(34, 34)
            width: 34
            height: 34
        }
        Text {
            objectName: "emptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: clipColumn.controller.query === "" ? "복사한 항목이 여기에 쌓입니다" : "검색 결과가 없습니다"
            color: clipColumn.theme.secondary
            font.family: clipColumn.theme.fontFamily
            font.pointSize: clipColumn.theme.points(13)
        }
    }

    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        visible: clipColumn.items.count > 0
        model: clipColumn.items
        clip: true
        spacing: 2
        topMargin: 6
        bottomMargin: 6
        leftMargin: 6
        rightMargin: 6
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        delegate: ClipRow {
            id: row
            objectName: "clipRow"
            width: ListView.view.width - 12
            theme: clipColumn.theme
            selected: clipColumn.holdsSelection && index === clipColumn.controller.selection
            onActivated: rowIndex => clipColumn.controller.pasteRow(clipColumn.column, rowIndex)
            onMenuRequested: (rowIndex, x, y) => clipColumn.openMenu(row, x, y)
            Component.onCompleted: clipColumn.controller.rowShown(clipColumn.column, index)
        }
    }

    Menu {
        id: menu
        objectName: "rowMenu"

        property string itemId
        property string kind
        property bool pinned
        property bool hasPlainText

        font.family: clipColumn.theme.fontFamily
        onClosed: clipColumn.menuClosed()

        MenuItem {
            objectName: "menuPaste"
            text: "붙여넣기"
            onTriggered: clipColumn.controller.pasteEntry(menu.itemId, false)
        }
        MenuItem {
            objectName: "menuPastePlain"
            text: "서식 없이 붙여넣기"
            visible: menu.kind === "text"
            height: visible ? implicitHeight : 0
            onTriggered: clipColumn.controller.pasteEntry(menu.itemId, true)
        }
        MenuItem {
            objectName: "menuPasteText"
            text: "글자만 붙여넣기"
            visible: menu.kind === "image"
            height: visible ? implicitHeight : 0
            enabled: menu.hasPlainText
            onTriggered: clipColumn.controller.pasteEntry(menu.itemId, true)
        }
        MenuItem {
            objectName: "menuCopy"
            text: "복사만 하기"
            onTriggered: clipColumn.controller.copyEntry(menu.itemId, false)
        }
        MenuItem {
            objectName: "menuCopyText"
            text: "글자만 복사하기"
            visible: menu.kind === "image"
            height: visible ? implicitHeight : 0
            enabled: menu.hasPlainText
            onTriggered: clipColumn.controller.copyEntry(menu.itemId, true)
        }
        MenuSeparator {}
        MenuItem {
            objectName: "menuPin"
            text: menu.pinned ? "고정 해제" : "고정"
            onTriggered: clipColumn.controller.togglePinEntry(menu.itemId)
        }
        MenuItem {
            objectName: "menuDelete"
            text: "삭제"
            palette.text: clipColumn.theme.destructive
            onTriggered: clipColumn.controller.deleteEntry(menu.itemId)
        }
    }
}
