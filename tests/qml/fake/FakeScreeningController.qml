import QtQuick

// Stands in for the batch screening controller (context property
// screeningController) in screen tests. Like the real one it numbers its batches
// and passes on the signals of the current batch only; a test plays a batch's
// signals with testResultReady, testFinished and testError, naming the batch.
QtObject {
    id: fake

    // The arguments of every startScreening, in order; batch n is testStarts[n - 1].
    property var testStarts: []
    property int testCurrentBatch: 0
    property int testCancels: 0
    property string testDbPath: ""

    signal resultReady(int index, bool passed)
    signal resultsReady(var indices, var passed)
    signal finished()
    signal errorOccurred(string msg)

    function setDbPath(path) {
        testDbPath = path
    }
    function startScreening(records, allRecordsMode, cylinderNotation, diopterPrecision, axisPrecision,
                            keratometryIndex) {
        testStarts.push({ records: records, allRecordsMode: allRecordsMode, cylinderNotation: cylinderNotation,
                          diopterPrecision: diopterPrecision, axisPrecision: axisPrecision,
                          keratometryIndex: keratometryIndex })
        testCurrentBatch = testStarts.length
    }
    function cancel() {
        ++testCancels
    }

    function testReset() {
        testStarts = []
        testCurrentBatch = 0
        testCancels = 0
    }
    function testLastRecords() {
        return testStarts.length > 0 ? testStarts[testStarts.length - 1].records : []
    }
    // Like the real one, each verdict also comes in a block (here of one).
    function testResultReady(batch, index, passed) {
        if (batch === testCurrentBatch) {
            resultReady(index, passed)
            resultsReady([index], [passed])
        }
    }
    function testResultsReady(batch, indices, passed) {
        if (batch !== testCurrentBatch)
            return
        for (let k = 0; k < indices.length; ++k)
            resultReady(indices[k], passed[k])
        resultsReady(indices, passed)
    }
    function testFinished(batch) {
        if (batch === testCurrentBatch)
            finished()
    }
    function testError(batch, message) {
        if (batch === testCurrentBatch)
            errorOccurred(message)
    }
}
