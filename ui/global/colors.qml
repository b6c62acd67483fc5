pragma Singleton
import QtQuick

QtObject {
    // Application colours
    readonly property color vxOrange: "#FF6C00"
    readonly property color vxWhite: "#FFFFFF"
    readonly property color vxWarning: "#ff6666"
    readonly property color vxError: "#C43800"

    // Application greys, darkest first
    readonly property color slateGray: "#272727"
    readonly property color darkGray: "#4C4C4C"
    readonly property color vxGray: "#76777A"
    readonly property color lightGray: "#A7A9AC"
    readonly property color cloudGray: "#D1D3D4"
    readonly property color activeBkgd: "#E1E2E1"
    readonly property color fadeGray: "#F5F5F6"
    readonly property color background: "#FFFFFF"
    readonly property color backgroundGray: "#F4F4F4"

    // Zernike coefficient chart
    readonly property color darkBlue: "#5B9BD5"
    readonly property color lightBlue: "#A0C3E3"
}
