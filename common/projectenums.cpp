/*
 * Registers the shared enumerations with Qt's meta-type system by name; constructing the object
 * does so too.
 */
#include "projectenums.h"

ProjectEnums::ProjectEnums(QObject* parent)
    : QObject(parent)
{
    registerMetaTypes();
}

ProjectEnums::~ProjectEnums() = default;

void ProjectEnums::registerMetaTypes()
{
    // The strings are the scoped names that string-based signatures must spell, since Qt finds a
    // queued argument's type by that text. Registering the same type again does no harm, so
    // several instances may be constructed.
    qRegisterMetaType<ProjectEnums::BluetoothStates>("ProjectEnums::BluetoothStates");
    qRegisterMetaType<ProjectEnums::BluetoothConnectionError>("ProjectEnums::BluetoothConnectionError");
    qRegisterMetaType<ProjectEnums::BluetoothScanError>("ProjectEnums::BluetoothScanError");
    qRegisterMetaType<ProjectEnums::DeviceState>("ProjectEnums::DeviceState");
    qRegisterMetaType<ProjectEnums::DatabaseStatus>("ProjectEnums::DatabaseStatus");
    qRegisterMetaType<ProjectEnums::Model>("ProjectEnums::Model");
    qRegisterMetaType<ProjectEnums::AberrometryMode>("ProjectEnums::AberrometryMode");
    qRegisterMetaType<ProjectEnums::ShadowDBTimeCheck>("ProjectEnums::ShadowDBTimeCheck");
    qRegisterMetaType<ProjectEnums::GuiPage>("ProjectEnums::GuiPage");
    qRegisterMetaType<ProjectEnums::MeasureMode>("ProjectEnums::MeasureMode");
}
