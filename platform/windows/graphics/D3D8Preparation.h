#pragma once
// Textures prepared ahead of need for the Direct3D 8 device: pictures
// decoded on worker threads (PicturePreparation), then copied into the
// device's textures a band of rows after each presented frame, so that
// neither stops a frame. A texture asked for while still on its way is
// finished at once.
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Direct3D8.h"
#include "platform/graphics/PicturePreparation.h"
#include "platform/windows/graphics/D3D8Device.h"

namespace halvorine::platform::d3d8 {

class TextureUploads {
 public:
  explicit TextureUploads(D3D8Device* device);
  ~TextureUploads();

  // A texture of this file at this size, as CreateTextureFromFileEx makes
  // it: the prepared one, finished here if it is not yet. E_OUTOFMEMORY,
  // D3DXERR_INVALIDDATA as that would.
  d3d::HRESULT Texture(const d3d::TextureKey& key, d3d::Texture* texture);
  // One frame's share of copying, after a presentation: whole bands of rows
  // until about `milliseconds` have gone.
  void Step(double milliseconds);
  // Whether the texture of `key` is complete (or failed), for a key asked for.
  bool Complete(const d3d::TextureKey& key, bool* failed);
  // Lets go of every texture not in `keep`.
  void Retain(const std::vector<d3d::TextureKey>& keep);

 private:
  struct Entry {
    std::shared_ptr<D3D8Texture> texture;
    d3d::Image picture;  // until every row is copied
    std::uint32_t rows_copied = 0;
    bool failed = false, out_of_memory = false;
    bool complete() const { return texture && rows_copied >= texture->Height(); }
  };
  bool CopyBand(Entry& entry, std::uint32_t rows);
  D3D8Device* device_;
  std::map<d3d::TextureKey, Entry> entries_;
};

// The device whose textures TextureState reports on (null: none yet).
void SetDrawingDevice(D3D8Device* device);
// The process's picture preparation.
d3d::PicturePreparation& Pictures();
// The keys asked for, in the order asked.
const std::vector<d3d::TextureKey>& WantedTextures();

}  // namespace halvorine::platform::d3d8
