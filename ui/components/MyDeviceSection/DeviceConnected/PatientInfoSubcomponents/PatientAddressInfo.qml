import QtQuick

// Stand-in for the address section, which draws no title of its own: its interface.
Item {
    required property var address
    required property string organizationName
    required property string organizationSite
    required property bool folded

    signal addressUpdated(var address)
    signal organizationNameUpdated(string organizationName)
    signal organizationSiteUpdated(string organizationSite)

    property bool empty: true

    implicitHeight: 320
    visible: !folded
}
