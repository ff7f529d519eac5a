import QtQuick
import QtQuick.Templates as T
import Sorvel.Brand
// For the module's own C++ types, which Qt 6.4 does not give its files by themselves.
import Sorvel.Panel

// One result column: a list that builds only the rows scrolled into view and at most the
// controller's row limit of them, an empty state, the row menu, and scrolling that follows the
// selection.
Item {
    id: clipColumn

    required property PanelController controller
    required property int column
    required property ClipListModel items
    // What a screen reader calls the column's list.
    property string title

    readonly property bool holdsSelection: controller.column === column
    // The pointer moved since the panel opened: only then does a row under it offer its tip,
    // so a panel opened under a resting pointer shows none.
    property bool pointerMoved: false

    // The row menu closed: the keyboard goes back to the search field.
    signal menuClosed()

    function scrollToSelection() {
        const row = controller.selection
        if (!holdsSelection || row < 0 || row >= list.count)
            return
        list.positionViewAtIndex(row, ListView.Contain)
        // Rows not built yet are placed by an estimate of their height; should building the ones
        // now in view have moved the selected row, it is brought into view where it really is.
        list.forceLayout()
        const item = list.itemAtIndex(row)
        if (!item)
            return
        const top = item.y - list.topMargin
        const bottom = item.y + item.height + list.bottomMargin
        if (top < list.contentY)
            list.contentY = top
        else if (bottom > list.contentY + list.height)
            list.contentY = bottom - list.height
    }

    // The tool tip follows the pointer from row to row and comes after a short rest on one
    // (timed by the controller).
    function pointerOver(row, over) {
        if (over && !pointerMoved)
            pointerMoved = controller.pointerMovedSinceOpening()
        if (over && row.toolTip !== "" && pointerMoved) {
            toolTip.dismiss()
            toolTip.row = row
            controller.restPointer(column)
        } else if (toolTip.row === row) {
            hideToolTip()
        }
    }

    function showToolTip() {
        const row = toolTip.row
        if (!row || menu.visible)
            return
        toolTip.text = row.toolTip
        toolTip.showFor(row)
    }

    function startOver() {
        hideToolTip()
        list.positionViewAtBeginning()
    }

    function hideToolTip() {
        controller.cancelRest(column)
        toolTip.dismiss()
        toolTip.row = null
    }

    function openMenu(row, x, y) {
        hideToolTip()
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
        // A copy arriving (or any change of the history) gives the rows other entries and other
        // heights under a selection that stays where it is.
        function onRecentItemsChanged() {
            clipColumn.scrollToSelection()
        }
        function onPinnedItemsChanged() {
            clipColumn.scrollToSelection()
        }
        function onFocusTokenChanged() {
            clipColumn.pointerMoved = false
            clipColumn.startOver()
        }
        // Rows are updated in place, so a new query starts the view from the top explicitly
        // (and a tip shown for a row would now speak of another entry).
        function onQueryChanged() {
            clipColumn.startOver()
        }
        function onToolTipDue(due: int) {
            if (due === clipColumn.column)
                clipColumn.showToolTip()
        }
    }

    // The tip is a window of its own: it goes when the panel goes.
    Connections {
        target: clipColumn.Window.window
        function onVisibleChanged() {
            if (!clipColumn.Window.window.visible)
                clipColumn.hideToolTip()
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
            source: Theme.symbol("mark", Theme.secondary)
            sourceSize.width: 34
            sourceSize.height: 34
            width: 34
            height: 34
        }
        Text {
            objectName: "emptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: clipColumn.controller.query === "" ? "복사한 항목이 여기에 쌓입니다" : "검색 결과가 없습니다"
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pointSize: Theme.points(13)
        }
    }

    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        visible: clipColumn.items.count > 0
        model: clipColumn.items
        Accessible.role: Accessible.List
        Accessible.name: clipColumn.title
        clip: true
        spacing: 2
        topMargin: 6
        bottomMargin: 6
        leftMargin: 6
        rightMargin: 6
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 0
        keyNavigationEnabled: false
        T.ScrollBar.vertical: T.ScrollBar {
            id: scrollBar
            policy: T.ScrollBar.AsNeeded
            implicitWidth: 10
            padding: 3
            contentItem: Rectangle {
                implicitWidth: 4
                implicitHeight: 24
                radius: 2
                color: Theme.alpha(Theme.primary, scrollBar.pressed ? 0.45 : 0.28)
                opacity: scrollBar.size < 1.0 ? 1 : 0
            }
        }

        // Qt 6.4's qmllint takes any component for one that may be made in another file's
        // context and so reports every name of this file used in it; the delegate is made only
        // by this list, here. (Qt 6.5 says so with "pragma ComponentBehavior: Bound".)
        // qmllint disable unqualified
        delegate: ClipRow {
            id: row
            objectName: "clipRow"
            width: ListView.view.width - 12
            selected: clipColumn.holdsSelection && index === clipColumn.controller.selection
            // The selected row is the one a screen reader speaks of as the arrow keys move it.
            Accessible.focused: selected
            onActivated: rowIndex => clipColumn.controller.pasteRow(clipColumn.column, rowIndex)
            onMenuRequested: (rowIndex, x, y) => clipColumn.openMenu(row, x, y)
            onHoveredChanged: clipColumn.pointerOver(row, hovered)
            // The first move under a pointer that rested since the opening.
            onPointerPositionChanged: if (hovered && !clipColumn.pointerMoved) clipColumn.pointerOver(row, true)
            // The row was given another entry under the resting pointer (the history changed).
            onToolTipChanged: if (hovered) clipColumn.pointerOver(row, true)
            Component.onCompleted: clipColumn.controller.rowShown(clipColumn.column, index)
        }
        // qmllint enable unqualified
    }

    RowToolTip {
        id: toolTip
        objectName: "rowToolTip"
        property ClipRow row: null
    }

    RowMenu {
        id: menu
        objectName: "rowMenu"

        property string itemId
        property string kind
        property bool pinned
        property bool hasPlainText

        font.family: Theme.fontFamily
        onClosed: clipColumn.menuClosed()

        MenuEntry {
            objectName: "menuPaste"
            text: "붙여넣기"
            onTriggered: clipColumn.controller.pasteEntry(menu.itemId, false)
        }
        MenuEntry {
            objectName: "menuPastePlain"
            text: "서식 없이 붙여넣기"
            visible: menu.kind === "text"
            height: visible ? implicitHeight : 0
            onTriggered: clipColumn.controller.pasteEntry(menu.itemId, true)
        }
        MenuEntry {
            objectName: "menuPasteText"
            text: "글자만 붙여넣기"
            visible: menu.kind === "image"
            height: visible ? implicitHeight : 0
            enabled: menu.hasPlainText
            onTriggered: clipColumn.controller.pasteEntry(menu.itemId, true)
        }
        MenuEntry {
            objectName: "menuCopy"
            text: "복사만 하기"
            onTriggered: clipColumn.controller.copyEntry(menu.itemId, false)
        }
        MenuEntry {
            objectName: "menuCopyText"
            text: "글자만 복사하기"
            visible: menu.kind === "image"
            height: visible ? implicitHeight : 0
            enabled: menu.hasPlainText
            onTriggered: clipColumn.controller.copyEntry(menu.itemId, true)
        }
        MenuDivider {
        }
        MenuEntry {
            objectName: "menuPin"
            text: menu.pinned ? "고정 해제" : "고정"
            onTriggered: clipColumn.controller.togglePinEntry(menu.itemId)
        }
        MenuEntry {
            objectName: "menuDelete"
            text: "삭제"
            textColor: Theme.destructive
            onTriggered: clipColumn.controller.deleteEntry(menu.itemId)
        }
    }
}
