import QtQuick
import "../../../../global/."
import "../../../../store/."

// The patient's comments on the patient card: one box of open text with a live
// counter. Typing and pasting stop at 255 characters; a longer comment stored before
// stays whole until the user changes it. Return, or leaving the box, commits; Escape
// puts back the comment held before and closes the box without a report.
CardSection {
    id: root

    required property string comments

    signal commentsUpdated(string comments)

    readonly property int __maximumLength: 255

    function enableTextInput(enableState: bool, textEdit) {
        if (enableState && textEdit.readOnly) {
            textEdit.readOnly = false
            textEdit.focus = true
            textEdit.forceActiveFocus()
        } else if (!enableState && !textEdit.readOnly) {
            textEdit.readOnly = true
            textEdit.focus = false
        }
    }

    emptyIcon: "qrc:/assets/images/CommentsLightGray.svg"
    filledIcon: "qrc:/assets/images/CommentsDarkGray.svg"
    title: VxLanguage.translatedText.PatientRecord.AdditionalComments
    implicitHeight: headerIconContainer.height + container.height + 5

    Component.onCompleted: empty = comments === ""

    Text {
        id: characterCounterText
        objectName: "characterCounterText"
        anchors.right: container.right
        anchors.bottom: container.top
        anchors.bottomMargin: 5
        text: commentsTextInput.length + "/255"
        font.pixelSize: Sizes.b3FontSize
        color: Colors.lightGray
    }

    Rectangle {
        id: container
        objectName: "container"
        width: root.width
        height: ViewportStore.screenType === Sizes.ScreenSize.Large ? 85 : 185
        anchors.left: parent.left
        anchors.top: root.headerTextContainer.bottom
        anchors.topMargin: 5
        color: Colors.fadeGray
        radius: 5

        TextEdit {
            id: commentsTextInput
            objectName: "commentsTextInput"

            // What the user may type: the limit, or a longer stored comment's length
            // as the user shortens it.
            property int maximumLength: root.__maximumLength
            property bool __committing: false

            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 10
            text: root.comments
            font.pixelSize: Sizes.b2FontSize
            color: Colors.darkGray
            wrapMode: TextEdit.Wrap
            readOnly: true
            focus: false
            clip: true
            cursorVisible: true
            selectByMouse: true
            selectByKeyboard: true
            verticalAlignment: TextEdit.AlignTop

            onActiveFocusChanged: {
                if (activeFocus) {
                    maximumLength = Math.max(root.__maximumLength, length)
                    cursorPosition = length
                }
            }

            // Typing or pasting past the limit keeps the text's first characters.
            onTextChanged: {
                if (readOnly)
                    return
                if (length > maximumLength) {
                    let cut = text.substring(0, maximumLength)
                    // Never half of a character outside the basic plane.
                    const last = cut.charCodeAt(cut.length - 1)
                    if (last >= 0xD800 && last <= 0xDBFF)
                        cut = cut.substring(0, cut.length - 1)
                    text = cut
                    cursorPosition = length
                } else {
                    maximumLength = Math.max(root.__maximumLength, length)
                }
            }

            Keys.onReturnPressed: (event) => {
                event.accepted = true
                editingFinished()
            }

            Keys.onEscapePressed: (event) => {
                if (readOnly) {
                    event.accepted = false
                    return
                }
                __committing = true
                text = root.comments
                root.enableTextInput(false, commentsTextInput)
                __committing = false
            }

            onEditingFinished: {
                if (__committing || readOnly)
                    return
                __committing = true
                root.comments = text
                cursorPosition = 0
                root.enableTextInput(false, commentsTextInput)
                root.empty = root.comments === ""
                __committing = false
                root.commentsUpdated(root.comments)
            }
        }

        MouseArea {
            objectName: "commentsClickArea"
            anchors.fill: parent
            visible: !commentsTextInput.focus
            cursorShape: Qt.IBeamCursor
            onClicked: root.enableTextInput(true, commentsTextInput)
        }
    }
}
