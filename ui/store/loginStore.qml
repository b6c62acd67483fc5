pragma Singleton
import QtQuick

// What the login screens keep beyond the life of a page and of the login section:
// the count of wrong PINs and the PIN page's lock-out, so that leaving a page, or a
// logout that builds a new login section, clears neither. `tickInterval` is the
// step of every login countdown (tests shorten it).
QtObject {
    id: store
    objectName: "loginStore"

    property int tickInterval: 1000

    readonly property LoginLockout pinLockout: LoginLockout {
        tickInterval: store.tickInterval
    }
}
