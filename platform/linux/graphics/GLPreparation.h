#pragma once
// What the OpenGL layer adds to the textures prepared ahead of need
// (TextureCache): which storage is worth making ahead, and the switch that
// turns preparation off for measurements.
#include <cstdint>

namespace halvorine::platform::gl {

// Storage of this size is made ahead, before the first frame: made later,
// storage that large would stop a frame (smaller storage is made within a
// frame's slack).
bool WorthReserving(std::int32_t width, std::int32_t height);
// Preparation switched off (HALVORINE_NO_PREPARATION, for measurements):
// everything is loaded when asked for, as without it.
bool PreparationEnabled();

}  // namespace halvorine::platform::gl
