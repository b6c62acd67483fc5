import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/components/HamburgerMenu"

// The options menu as the program's first page makes it, before anything else has read
// the screen class: its pane is laid out without a binding loop. This document touches
// the screen-size store nowhere before the menus are made.
TestCase {
    id: testCase
    name: "HamburgerMenuStart"
    when: windowShown
    visible: true
    width: 700
    height: 800

    ListModel { id: languages }

    Component {
        id: menuComponent
        HamburgerMenu {
            width: testCase.width
            height: 80
            language: "EN"
            languageOptions: languages
        }
    }

    function test_firstMenusLayOutWithoutABindingLoop() {
        failOnWarning(/Binding loop/)
        for (const page of [ENUMS.LOGIN_PAGE, ENUMS.PATIENT_PAGE, ENUMS.RECORDS_PAGE]) {
            const menu = createTemporaryObject(menuComponent, testCase, { page: page })
            verify(menu)
            mouseClick(findChild(menu, "menuButton"))
            const pane = findChild(menu, "moreOptionsPane")
            tryVerify(() => pane.visible)
            verify(pane.width > 0)
        }
    }
}
