/*
 * Stores the BVScreening pointer without deleting it; the caller manages its lifetime.
 */
#include "screeningcontroller.h"

#include "bvscreening.h"

ScreeningController::ScreeningController(BVScreening* screening, QObject* parent)
    : QObject(parent)
    , m_screening(screening)
{}

ScreeningController::~ScreeningController() = default;
