pragma Singleton
import QtQuick

// What the login screens keep beyond the life of a page and of the login section:
// the failure counts and lock-outs of the PIN and of the recovery code, so that
// leaving a page, or a logout that builds a new login section, clears none of
// them. `tickInterval` is the step of every login countdown (tests shorten it).
QtObject {
    id: store
    objectName: "loginStore"

    property int tickInterval: 1000

    readonly property LoginLockout pinLockout: LoginLockout {
        tickInterval: store.tickInterval
    }
    readonly property LoginLockout recoveryLockout: LoginLockout {
        tickInterval: store.tickInterval
    }
}
