#pragma once
// What the OpenGL layer adds to the textures prepared ahead of need
// (TextureCache): storage made ahead at the largest sizes, and the switch
// that turns preparation off for measurements.
#include <cstdint>

namespace halvorine::platform::gl {

class GLUploader;

// Storage for `count` textures of that size, made by the drawing device's
// uploader before its first frame (where storage that large would stop a
// frame if made later).
void ReserveTextures(std::int32_t width, std::int32_t height, int count);
// For a device just made: posts the reservation to its uploader; whether
// there was one (the first frame then waits until it is made).
bool PostReservation(GLUploader& uploader);
bool ReservationPending();
// Preparation switched off (HALVORINE_NO_PREPARATION, for measurements):
// everything is loaded when asked for, as without it.
bool PreparationEnabled();

}  // namespace halvorine::platform::gl
