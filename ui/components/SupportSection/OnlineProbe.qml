import QtQml

// Asks the probe address with a HEAD request whether the internet can be
// reached. Every check calls its callback exactly once: true for a 2xx answer,
// false for any other answer, a failure, no address, or no answer within the
// time-out (the request is then aborted).
QtObject {
    id: root

    property string url: ""
    property int timeoutMs: 3000

    property Component __timerComponent: Component {
        Timer {
            repeat: false
        }
    }

    function isInternetAvailable(callback) {
        let finished = false
        let timer = null
        const finish = (online) => {
            if (finished)
                return
            finished = true
            if (timer) {
                timer.stop()
                timer.destroy()
            }
            callback(online)
        }
        if (url === "") {
            finish(false)
            return
        }
        const request = new XMLHttpRequest()
        request.onreadystatechange = () => {
            if (request.readyState === XMLHttpRequest.DONE)
                finish(request.status >= 200 && request.status < 300)
        }
        try {
            request.open("HEAD", url)
            timer = __timerComponent.createObject(root, { interval: timeoutMs })
            timer.triggered.connect(() => {
                request.abort()
                finish(false)
            })
            timer.start()
            request.send()
        } catch (error) {
            finish(false)
        }
    }
}
