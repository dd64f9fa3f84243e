#include "platform/windows/graphics/D3D8Preparation.h"

#include <algorithm>
#include <chrono>

#include "platform/windows/graphics/D3D8Device.h"
#include "platform/windows/graphics/D3D8Graphics.h"

namespace halvorine::platform::d3d8 {
namespace {

using d3d::TextureKey;

// All of it runs on the thread that draws, but the pictures' workers.
d3d::PicturePreparation* g_pictures = nullptr;
std::vector<TextureKey> g_wanted;
D3D8Device* g_device = nullptr;

}  // namespace

d3d::PicturePreparation& Pictures() {
  if (!g_pictures) g_pictures = new d3d::PicturePreparation();
  return *g_pictures;
}

const std::vector<TextureKey>& WantedTextures() { return g_wanted; }

void SetDrawingDevice(D3D8Device* device) { g_device = device; }

void PrepareTexture(const TextureKey& key) {
  if (std::find(g_wanted.begin(), g_wanted.end(), key) != g_wanted.end()) return;
  g_wanted.push_back(key);
  Pictures().Prepare(key);
}

d3d::PreparationState TextureState(const TextureKey& key) {
  bool failed = false;
  if (g_device && g_device->uploads().Complete(key, &failed))
    return failed ? d3d::PreparationState::kFailed : d3d::PreparationState::kReady;
  return Pictures().StateOf(key) == d3d::PicturePreparation::State::kFailed ? d3d::PreparationState::kFailed
                                                                           : d3d::PreparationState::kPending;
}

void KeepPreparedTextures(const std::vector<TextureKey>& keep) {
  std::erase_if(g_wanted, [&](const TextureKey& key) { return std::find(keep.begin(), keep.end(), key) == keep.end(); });
  if (g_pictures) g_pictures->Retain(keep);
  if (g_device) g_device->uploads().Retain(keep);
}

void EndTexturePreparation() {
  g_wanted.clear();
  delete g_pictures;  // cancels and waits for the workers
  g_pictures = nullptr;
}

TextureUploads::TextureUploads(D3D8Device* device) : device_(device) {}
TextureUploads::~TextureUploads() {
  if (g_device == device_) g_device = nullptr;
}

bool TextureUploads::CopyBand(Entry& entry, std::uint32_t rows) {
  const std::uint32_t last = std::min(entry.rows_copied + rows, entry.texture->Height());
  if (!entry.texture->CopyRows(entry.picture, entry.rows_copied, last)) return false;
  entry.rows_copied = last;
  if (entry.complete()) {
    entry.picture = d3d::Image{};     // copied: its pixels go
    entry.texture->PreLoad();  // on to the card now, not at the first frame that draws it
  }
  return true;
}

d3d::HRESULT TextureUploads::Texture(const TextureKey& key, d3d::Texture* texture) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    // Not under way: the picture as prepared (waited for, or decoded here).
    Entry entry;
    std::string error;
    if (!Pictures().Take(key, &entry.picture, &error)) return d3d::D3DXERR_INVALIDDATA;
    entry.texture = device_->NewTexture(static_cast<std::uint32_t>(key.width), static_cast<std::uint32_t>(key.height));
    if (!entry.texture) return E_OUTOFMEMORY;
    // Kept while it is wanted; otherwise only the caller holds it.
    const bool wanted = std::find(g_wanted.begin(), g_wanted.end(), key) != g_wanted.end();
    if (!wanted) {
      if (!CopyBand(entry, entry.texture->Height())) return E_OUTOFMEMORY;
      *texture = entry.texture;
      return D3D_OK;
    }
    it = entries_.emplace(key, std::move(entry)).first;
  }
  Entry& entry = it->second;
  if (entry.out_of_memory) return E_OUTOFMEMORY;
  if (entry.failed) return d3d::D3DXERR_INVALIDDATA;
  // Wanted now: finished at once.
  if (!entry.complete() && !CopyBand(entry, entry.texture->Height())) return E_OUTOFMEMORY;
  *texture = entry.texture;
  return D3D_OK;
}

void TextureUploads::Step(double milliseconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double, std::milli>(milliseconds));
  for (const TextureKey& key : g_wanted) {
    if (std::chrono::steady_clock::now() >= deadline) return;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      // Decoded by now? Then it is taken to be made into a texture; if not, later.
      Entry entry;
      const auto taken = Pictures().TakeFinished(key, &entry.picture);
      if (taken == d3d::PicturePreparation::Taken::kNotYet) continue;
      entry.failed = taken == d3d::PicturePreparation::Taken::kFailed;
      entry.out_of_memory = taken == d3d::PicturePreparation::Taken::kOutOfMemory;
      if (!entry.failed && !entry.out_of_memory) {
        entry.texture = device_->NewTexture(static_cast<std::uint32_t>(key.width), static_cast<std::uint32_t>(key.height));
        if (!entry.texture) entry.out_of_memory = true;
      }
      it = entries_.emplace(key, std::move(entry)).first;
    }
    Entry& entry = it->second;
    while (entry.texture && !entry.out_of_memory && !entry.complete() && std::chrono::steady_clock::now() < deadline)
      if (!CopyBand(entry, d3d::kBandRows)) entry.out_of_memory = true;
  }
}

bool TextureUploads::Complete(const TextureKey& key, bool* failed) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  const Entry& entry = it->second;
  *failed = entry.failed || entry.out_of_memory;
  return *failed || entry.complete();
}

void TextureUploads::Retain(const std::vector<TextureKey>& keep) {
  std::erase_if(entries_, [&](const auto& entry) { return std::find(keep.begin(), keep.end(), entry.first) == keep.end(); });
}

}  // namespace halvorine::platform::d3d8
