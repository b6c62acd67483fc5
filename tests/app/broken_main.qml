import QtQuick
import QtQuick.Window

Window {
    visible: true
    // An unknown type: the document yields no root object.
    ThisTypeDoesNotExist {}
}
