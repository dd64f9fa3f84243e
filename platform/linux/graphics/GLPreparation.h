#pragma once
// Textures prepared ahead of need for the device that draws: pictures
// decoded on worker threads (PicturePreparation), then uploaded into the
// device's textures a band of rows after each presented frame, so that
// neither stops a frame. A texture asked for while still on its way is
// finished at once.
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Direct3D8.h"
#include "platform/graphics/PicturePreparation.h"

namespace halvorine::platform::gl {

class GLDevice;
class GLTexture;
class GLUploader;

class TextureUploads {
 public:
  explicit TextureUploads(GLDevice* device);
  ~TextureUploads();

  // A texture of this file at this size, as CreateTextureFromFileEx makes it:
  // the prepared one, finished here if it is not yet. E_OUTOFMEMORY,
  // D3DXERR_INVALIDDATA as that would.
  d3d::HRESULT Texture(const d3d::TextureKey& key, std::uint32_t levels, d3d::Texture* texture);
  // One frame's share of uploading, after a presentation: whole bands of
  // rows until about `milliseconds` have gone.
  void Step(double milliseconds);
  // Whether the texture of `key` is complete (or failed), for a key asked for.
  bool Complete(const d3d::TextureKey& key, bool* failed);
  // Lets go of every texture not in `keep`.
  void Retain(const std::vector<d3d::TextureKey>& keep);

 private:
  struct Entry {
    std::shared_ptr<GLTexture> texture;
    d3d::Image picture;  // until every row is uploaded
    bool failed = false, out_of_memory = false;
  };
  GLDevice* device_;
  std::map<d3d::TextureKey, Entry> entries_;
};

// What the platform offers the viewer (one preparation for the process).
using d3d::PreparationState;
void PrepareTexture(const d3d::TextureKey& key);
PreparationState TextureState(const d3d::TextureKey& key);
void KeepPreparedTextures(const std::vector<d3d::TextureKey>& keep);
// Storage for `count` textures of that size, made by the drawing device's
// uploader before its first frame (where storage that large would stop a
// frame if made later).
void ReserveTextures(std::int32_t width, std::int32_t height, int count);
// For a device just made: posts the reservation to its uploader; whether
// there was one (the first frame then waits until it is made).
bool PostReservation(GLUploader& uploader);
bool ReservationPending();
// Cancels and waits for the workers; before the process ends.
void EndTexturePreparation();
// The process's picture preparation.
d3d::PicturePreparation& Pictures();
// The keys asked for, in the order asked, that the drawing device uploads.
const std::vector<d3d::TextureKey>& WantedTextures();
// The device whose uploads TextureState reports on (null: none yet).
void SetDrawingDevice(GLDevice* device);
GLDevice* DrawingDevice();
// Preparation switched off (HALVORINE_NO_PREPARATION, for measurements):
// everything is loaded when asked for, as without it.
bool PreparationEnabled();

}  // namespace halvorine::platform::gl
