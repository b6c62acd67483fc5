import QtQuick
import "../../../../global/."
import "../../../../store/."

// Stand-in for the comments section: its interface and its title.
Item {
    required property string comments
    required property bool folded

    signal commentsUpdated(string comments)

    implicitHeight: ViewportStore.screenType === Sizes.ScreenSize.Large ? 150 : 250
    visible: !folded

    StandInTitle {
        text: VxLanguage.translatedText.PatientRecord.AdditionalComments
    }
}
