#pragma once

#include "framepage.h"

// Takes the frame pages of the database connection on the thread of the socket worker
// that decoded them, in place of its framePageReceived signal, so that a page can go
// on to be stored without passing through another thread first. Thread-safe.
class FramePageSink
{
public:
    virtual ~FramePageSink() = default;
    // True when the page was taken; false leaves it to framePageReceived.
    virtual bool takeFramePage(FramePage& page) = 0;
};
