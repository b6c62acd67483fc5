#pragma once

// What the program asks of the graphics stack where the environment does not say
// otherwise. Applied before the application object is made, since the scene graph and
// the OpenGL driver read these once, when they first start.
namespace GraphicsDefaults {
void apply();
// As apply(), for a machine with `cpus` processors.
void apply(int cpus);
} // namespace GraphicsDefaults
