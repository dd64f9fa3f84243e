#include "platform/linux/graphics/GLPreparation.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/linux/graphics/GLDevice.h"
#include "platform/linux/graphics/GLResources.h"
#include "platform/linux/graphics/GLUploader.h"

namespace halvorine::platform::gl {
namespace {

using namespace d3d;

// All of it runs on the thread that draws, but the pictures' workers.
d3d::PicturePreparation* g_pictures = nullptr;
std::vector<TextureKey> g_wanted;
GLDevice* g_device = nullptr;


struct Reservation {
  std::uint32_t width = 0, height = 0;
  int count = 0;
};
Reservation g_reservation;

// Smaller storage is made in a few milliseconds, within a frame's slack.
constexpr std::uint64_t kReservedFromBytes = 32u << 20;

}  // namespace

bool PreparationEnabled() {
  static const bool enabled = [] {
    const char* off = std::getenv("HALVORINE_NO_PREPARATION");
    return !(off && *off && *off != '0');
  }();
  return enabled;
}

d3d::PicturePreparation& Pictures() {
  if (!g_pictures) g_pictures = new d3d::PicturePreparation();
  return *g_pictures;
}

const std::vector<TextureKey>& WantedTextures() { return g_wanted; }

void SetDrawingDevice(GLDevice* device) { g_device = device; }
GLDevice* DrawingDevice() { return g_device; }

void PrepareTexture(const TextureKey& key) {
  if (!PreparationEnabled() || std::find(g_wanted.begin(), g_wanted.end(), key) != g_wanted.end()) return;
  g_wanted.push_back(key);
  Pictures().Prepare(key);
}

PreparationState TextureState(const TextureKey& key) {
  if (!PreparationEnabled()) return PreparationState::kReady;  // loaded when asked for
  bool failed = false;
  if (g_device && g_device->uploads().Complete(key, &failed))
    return failed ? PreparationState::kFailed : PreparationState::kReady;
  return Pictures().StateOf(key) == d3d::PicturePreparation::State::kFailed ? PreparationState::kFailed
                                                                           : PreparationState::kPending;
}

void KeepPreparedTextures(const std::vector<TextureKey>& keep) {
  std::erase_if(g_wanted, [&](const TextureKey& key) { return std::find(keep.begin(), keep.end(), key) == keep.end(); });
  if (g_pictures) g_pictures->Retain(keep);
  if (g_device) g_device->uploads().Retain(keep);
}

void ReserveTextures(std::int32_t width, std::int32_t height, int count) {
  if (!PreparationEnabled() || width <= 0 || height <= 0 || count <= 0) return;
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 < kReservedFromBytes) return;
  g_reservation = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), count};
}

bool ReservationPending() { return g_reservation.count > 0; }

bool PostReservation(GLUploader& uploader) {
  if (g_reservation.count <= 0) return false;
  uploader.Reserve(g_reservation.width, g_reservation.height, g_reservation.count);
  g_reservation = {};
  return true;
}

void EndTexturePreparation() {
  g_wanted.clear();
  delete g_pictures;  // cancels and waits for the workers
  g_pictures = nullptr;
  // The uploader's thread too: the objects that hold the drawing device may
  // live until the process ends, its threads must not.
  if (g_device) g_device->context()->uploader.reset();
}

TextureUploads::TextureUploads(GLDevice* device) : device_(device) {}
TextureUploads::~TextureUploads() = default;

HRESULT TextureUploads::Texture(const TextureKey& key, std::uint32_t levels, d3d::Texture* texture) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    // Not under way: the picture as prepared (waited for, or decoded here).
    Entry entry;
    std::string error;
    if (!Pictures().Take(key, &entry.picture, &error)) return D3DXERR_INVALIDDATA;
    entry.texture = std::make_shared<GLTexture>(device_->context(), static_cast<std::uint32_t>(key.width),
                                                static_cast<std::uint32_t>(key.height), levels);
    // Kept while it is wanted; otherwise only the caller holds it.
    const bool wanted = std::find(g_wanted.begin(), g_wanted.end(), key) != g_wanted.end();
    if (!wanted) {
      if (!entry.texture->valid() || !entry.texture->UploadRows(entry.picture, 0, static_cast<std::uint32_t>(key.height)))
        return E_OUTOFMEMORY;
      *texture = entry.texture;
      return D3D_OK;
    }
    it = entries_.emplace(key, std::move(entry)).first;
  }
  Entry& entry = it->second;
  if (entry.out_of_memory) return E_OUTOFMEMORY;
  if (entry.failed) return D3DXERR_INVALIDDATA;
  if (!entry.texture->complete()) {
    // Wanted now: finished at once.
    if (!entry.picture.rgba.empty()) {
      if (!entry.texture->valid() || !entry.texture->UploadRows(entry.picture, entry.texture->rows_uploaded(),
                                                                static_cast<std::uint32_t>(key.height)))
        return E_OUTOFMEMORY;
      entry.picture = Image{};
    } else if (GLUploader* uploader = device_->context()->uploader.get()) {
      uploader->Drain();  // being made beside the drawing
    }
  }
  if (entry.texture->failed() || !entry.texture->complete()) return E_OUTOFMEMORY;
  *texture = entry.texture;
  return D3D_OK;
}

void TextureUploads::Step(double milliseconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double, std::milli>(milliseconds));
  const std::shared_ptr<GLContext>& context = device_->context();
  // The uploader is made when there is first something to upload, between
  // frames: not on the way to the first one.
  if (!g_wanted.empty()) device_->EnsureUploader();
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
      const auto levels = LevelsFor(static_cast<std::uint32_t>(key.width), static_cast<std::uint32_t>(key.height),
                                    D3DX_DEFAULT);
      if (!entry.failed && !entry.out_of_memory) {
        if (context->uploader) {
          // Beside the drawing, whole: the frame pays nothing for it.
          entry.texture = GLTexture::MadeBeside(context, levels, std::move(entry.picture));
        } else {
          entry.texture = std::make_shared<GLTexture>(context, static_cast<std::uint32_t>(key.width),
                                                      static_cast<std::uint32_t>(key.height), levels);
          if (!entry.texture->valid()) entry.out_of_memory = true;
        }
      }
      it = entries_.emplace(key, std::move(entry)).first;
    }
    // Without an uploader: bands of rows until the time is up.
    Entry& entry = it->second;
    while (entry.texture && !entry.picture.rgba.empty() && !entry.out_of_memory && !entry.texture->complete() &&
           std::chrono::steady_clock::now() < deadline) {
      if (!entry.texture->UploadRows(entry.picture, entry.texture->rows_uploaded(), kBandRows))
        entry.out_of_memory = true;
    }
    if (entry.texture && entry.texture->complete()) entry.picture = Image{};  // uploaded: its pixels go
  }
}

bool TextureUploads::Complete(const TextureKey& key, bool* failed) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  const Entry& entry = it->second;
  *failed = entry.failed || entry.out_of_memory || (entry.texture && entry.texture->failed());
  return *failed || (entry.texture && entry.texture->complete());
}

void TextureUploads::Retain(const std::vector<TextureKey>& keep) {
  std::erase_if(entries_, [&](const auto& entry) { return std::find(keep.begin(), keep.end(), entry.first) == keep.end(); });
}

}  // namespace halvorine::platform::gl
