#pragma once

#include <QByteArray>
#include <QString>

// What the patient database holds after a synchronisation, and how much of it is
// stored more than once (results by device, reset index, device id and time; frames
// by result and frame number). -1 where the database could not be read.
struct StoredCounts
{
    int results = -1;
    int distinctResults = -1;
    int abeFrames = -1;
    int kerFrames = -1;
    int distinctAbeFrames = -1;
    int distinctKerFrames = -1;

    bool hasDuplicates() const
    {
        return distinctResults != results || distinctAbeFrames != abeFrames || distinctKerFrames != kerFrames;
    }
    static StoredCounts read(const QString& patientsDir);
    // A hash of every row of every table: equal while nothing in the database changed.
    // Empty where the database could not be read.
    static QByteArray contentDigest(const QString& patientsDir);
    // The same, but the frames are taken by their result and frame number, without the
    // row ids their tables give them in the order they were stored (and without the
    // tables' id counters): equal for the same frames stored in another order.
    static QByteArray contentDigestOfFramesInAnyOrder(const QString& patientsDir);
};
