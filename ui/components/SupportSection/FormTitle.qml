import QtQuick
import "../../global/."

// "Service request form" at the top of each form page.
Text {
    width: parent ? parent.width : 0
    text: VxLanguage.translatedText.TechnicalSupport.ServiceRequestForm
    font.bold: true
    font.pointSize: Sizes.h2FontSize
    color: Colors.slateGray
    wrapMode: Text.WordWrap
}
