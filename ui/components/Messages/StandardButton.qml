import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../global/."

// The filled action button with rounded ends. `disabled` only changes the look;
// owners that must not receive clicks set `enabled` instead.
RoundButton {
    id: control

    property string bkgColor: Colors.vxOrange
    property int fontSize: Sizes.h2FontSize
    property bool disabled: false

    Material.background: bkgColor
    Material.elevation: 2
    radius: height / 2
    opacity: (down || disabled) ? 0.6 : 1

    contentItem: Text {
        text: control.text
        color: Colors.vxWhite
        font.pixelSize: control.fontSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    HoverHandler {
        cursorShape: control.disabled ? Qt.ForbiddenCursor : Qt.PointingHandCursor
    }
}
