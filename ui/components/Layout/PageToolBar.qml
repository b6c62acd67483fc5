import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../global/."
import "../../store/."
import "../UI/."

// A page's toolbar: as wide as the page, raised over it so that the options pane
// can hang below the bar, and laid out in two columns on Large screens and one
// otherwise (__nColumns, which follows the screen class).
ToolBar {
    id: bar

    property int __nColumns: updateNColumns()

    function updateNColumns() {
        return ViewportStore.screenType === Sizes.ScreenSize.Large ? 2 : 1
    }

    Connections {
        target: ViewportStore
        function onScreenTypeChanged() { bar.__nColumns = bar.updateNColumns() }
    }

    z: 1
    width: parent ? parent.width : 0
    Material.elevation: 2

    background: ElevatedBarBackground {
        elevation: bar.Material.elevation
    }
}
